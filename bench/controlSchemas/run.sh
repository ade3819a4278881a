#!/usr/bin/env bash
# Control-schema benchmark: programs compiled by cvxc, linked and run under the emulator, each
# timed (wall clock, best of three) less the time of the same program doing nothing.
#   naive reverse of a 30-element list 100,000 times against the same in C++ (g++ -O0 -m32,
#   cells from the kernel's list allocator): goal at most 3;
#   N assertz, a foreach over the N facts and N retracts, for N = 10^6 and 2 x 10^6: goal at most
#   2.2 for twice the items.
# Uses build/host (cvxc, cvxlink) and build/i386 (cvxexec, the start-up object,
# control_schemas_native), which it builds first.
#   bench/controlSchemas/run.sh [ROUNDS=100000] [ITEMS=1000000]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/controlSchemas
rounds=${1:-100000} items=${2:-1000000}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake --build "$root/build/host" -j4 --target cvxc cvxlink > /dev/null
cmake --build "$root/build/i386" -j4 --target cvxexec cvxstartup control_schemas_native > /dev/null
cvxc=$root/build/host/src/cvxc/cvxc cvxlink=$root/build/host/src/cvxlink/cvxlink
cvxexec=$root/build/i386/src/cvxexec/cvxexec startup=$root/build/i386/src/startup/cvxstartup.obj
native=$root/build/i386/bench/controlSchemas/control_schemas_native
work=$root/build/bench/controlSchemas
mkdir -p "$work" && cd "$work"

for library in cvxkern cvxrun; do
  qemu-i386-static "$cvxexec" --print-def $library > $library.def
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null
done
printf 'EXPORTS\n  ExitProcess=_ExitProcess@4\n' > kernel32.def
"$cvxlink" -TP -DefToImportLib:kernel32.dll -lkernel32.lib kernel32.def > /dev/null

# build NAME SOURCE WORD VALUE: the source with WORD replaced by VALUE, compiled and linked.
build() {
  sed "s/$3/$4/" "$2" > "$1.cvx"
  "$cvxc" /L:STAT- "$1.cvx" > /dev/null
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O"$1.exe" "$startup" "$1.obj" cvxkern.lib cvxrun.lib kernel32.lib > /dev/null
}

# best COMMAND...: the best of three wall-clock times in seconds (the exit code is not checked).
best() {
  local fastest=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    fastest=$(echo "$end - $start" | bc -l | awk -v f="$fastest" '{ print (f == "" || $1 < f) ? $1 : f }')
  done
  echo "$fastest"
}

build empty "$here/empty.cvx" NONE NONE
build nrev "$here/nrev.cvx" ROUNDS "$rounds"
build facts1 "$here/facts.cvx" ITEMS "$items"
build facts2 "$here/facts.cvx" ITEMS $((2 * items))

run() { qemu-i386-static "$cvxexec" "$1.exe"; }
empty=$(best run empty)
nrev=$(best run nrev)
cxx=$(echo "$(best qemu-i386-static "$native" "$rounds") - $(best qemu-i386-static "$native" 0)" | bc -l)
facts1=$(best run facts1)
facts2=$(best run facts2)

net() { echo "$1 - $empty" | bc -l; }
printf 'start-up of an empty program:       %.3f s\n' "$empty"
printf 'naive reverse, %d rounds:        %.3f s (generated, start-up taken off)\n' "$rounds" "$(net "$nrev")"
printf 'the same in C++ (-O0):              %.3f s (its start-up taken off)\n' "$cxx"
printf 'generated / C++:                    %.2f (goal at most 3)\n' "$(echo "$(net "$nrev") / $cxx" | bc -l)"
printf 'facts, %d items:                %.3f s\n' "$items" "$(net "$facts1")"
printf 'facts, %d items:                %.3f s\n' $((2 * items)) "$(net "$facts2")"
printf 'twice the items / the items:        %.2f (goal at most 2.2)\n' "$(echo "$(net "$facts2") / $(net "$facts1")" | bc -l)"
