#!/usr/bin/env bash
# Compiles a program of about 35,000 lines under address-space limits (ulimit -v) too small for
# it, each running out in another phase: every run must end with the fatal error that names the
# lack of memory and exit code 2, never a crash or a signal, until a limit lets it finish.
#   outOfMemory.sh <cvxc> <scratch directory>
set -uo pipefail
cvxc=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# 1,000 modules, each a class with compound domains, list walks, arithmetic and class facts: the
# module below with K replaced by its number.
module=$(cat <<'EOF'
class shapesK
  domains
    shape = circle(integer Radius); rect(integer Width, integer Height); group(shape* Members).
  predicates
    area : (shape S) -> integer.
    total : (shape* L) -> integer.
    scaled : (shape* L, integer Factor) -> shape*.
    store : (shape S).
    items : () -> shape*.
end class shapesK

implement shapesK
  class facts
    item : (shape S, integer At).
    counter : integer := 0.
  clauses
    area(circle(R)) = 3 * R * R + K.
    area(rect(W, H)) = W * H.
    area(group(L)) = total(L).

    total([]) = 0.
    total([S | T]) = area(S) + total(T).

    scaled([], _) = [].
    scaled([circle(R) | T], F) = [circle(R * F) | scaled(T, F)].
    scaled([rect(W, H) | T], F) = [rect(W * F, H * F + 1) | scaled(T, F)].
    scaled([group(L) | T], F) = [group(scaled(L, F)) | scaled(T, F)].

    store(S) :-
      assert(item(S, counter + area(S) div 2)),
      counter := counter + 1.

    items() = [ S || item(S, _) ].
end implement shapesK

EOF
)
awk -v module="$module" 'BEGIN { for (k = 0; k < 1000; k++) { m = module; gsub(/K/, k, m); print m "\n" } }' > big.cvx

# Limits from 32 MB up in steps of 4 MB until one lets the compile finish: each smaller one runs
# out in a later part of the compile, the last ones in its last phases, however much the compile
# needs.
failed=0 finished=0
for ((megabytes = 32; megabytes <= 256; megabytes += 4)); do
  (ulimit -v $((megabytes * 1024)) && exec "$cvxc" /L:STAT- /DEBUG:NONE big.cvx) > out.$megabytes 2>&1 < /dev/null
  code=$?
  if [ "$code" = 0 ]; then
    finished=$megabytes; break
  elif [ "$code" != 2 ]; then
    echo "FAIL: ${megabytes} MB: exit code $code, expected 2"; failed=1
  elif ! grep -q "^fatal c098: " out.$megabytes || ! grep -q "Out of memory: heap exhausted" out.$megabytes; then
    echo "FAIL: ${megabytes} MB: no out-of-memory fatal error"; failed=1
  fi
  [ "$failed" = 0 ] || { tail -12 out.$megabytes; break; }
done
if [ "$failed" = 0 ] && [ "$finished" = 0 ]; then
  echo "FAIL: the compile did not finish under 256 MB"; failed=1
fi
[ "$failed" = 0 ] && echo "every limit below ${finished} MB ended with the out-of-memory fatal error"
exit $failed
