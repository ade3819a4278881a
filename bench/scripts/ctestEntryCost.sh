#!/usr/bin/env bash
# What a ctest entry costs by itself: the processor time (user + system, children included) of a
# ctest run of N entries that each run /bin/true, per entry, against xargs starting the same N
# processes, three at a time as ctest -j3 does. The difference is ctest's own part of an entry
# (its fork of itself, bookkeeping and output). Each figure is the best of three runs.
# Usage: bench/scripts/ctestEntryCost.sh [N]   (N: 1000)
set -euo pipefail
count=${1:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(entries NONE)
enable_testing()
foreach(i RANGE 1 $count)
  add_test(NAME entry\${i} COMMAND /bin/true)
  set_tests_properties(entry\${i} PROPERTIES TIMEOUT 600)
endforeach()
CMAKE
cmake -S "$work" -B "$work/build" -G Ninja > /dev/null
processor_ms() { # command...: the best of three runs' processor time per entry, in ms
  local best=
  for _ in 1 2 3; do
    local seconds
    /usr/bin/time -o "$work/time" -f '%U %S' "$@" > /dev/null 2>&1
    seconds=$(awk '{ print $1 + $2 }' "$work/time")
    best=$(awk -v s="$seconds" -v b="$best" -v n="$count" 'BEGIN { v = 1000 * s / n; print (b == "" || v < b) ? v : b }')
  done
  echo "$best"
}
ctest_ms=$(processor_ms ctest --test-dir "$work/build" -j3)
xargs_ms=$(processor_ms bash -c "seq $count | xargs -P3 -n1 /bin/true")
printf 'ctest entry of /bin/true:   %6.1f ms of processor time\n' "$ctest_ms"
printf 'the same process by xargs:  %6.1f ms\n' "$xargs_ms"
printf "ctest's own part:           %6.1f ms an entry\n" "$(awk -v a="$ctest_ms" -v b="$xargs_ms" 'BEGIN { print a - b }')"
