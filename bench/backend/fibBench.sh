#!/usr/bin/env bash
# Times fib(25) as VI code (built by vi2obj, run by cvxexec) against the same function compiled by
# g++ -O0 -m32, both under qemu-i386-static; the start-up of each program (timed with fib(1)) is
# taken off. fib(25) runs in a few hundredths of a second under the emulator, so its figures are
# noisy; N=32 (the variable N) gives steadier ones.
# Usage: [N=32] bench/backend/fibBench.sh [HOST_TREE [I386_TREE]] (default build/host, build/i386).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
host=${1:-$root/build/host}
target=${2:-$root/build/i386}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$host/src/cvxcgen/vi2obj/vi2obj" "$root/tests/cvxcgen/backend/vi/fib.vi" "$work/fib.obj"
cat > "$work/fib.cpp" <<'CODE'
#include <cstdio>
#include <cstdlib>
extern "C" int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int main(int, char** argv) { std::printf("%d\n", fib(std::atoi(argv[1]))); }
CODE
g++ -O0 -m32 "$work/fib.cpp" -o "$work/fib"
seconds() { # command... : the best of three runs, in seconds
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
    best=$(echo "$end - $start" | bc -l | awk -v b="$best" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best"
}
n=${N:-25}
vi25=$(seconds qemu-i386-static "$target/src/cvxexec/cvxexec" --object "$work/fib.obj" --call _fib:cdecl "$n")
vi1=$(seconds qemu-i386-static "$target/src/cvxexec/cvxexec" --object "$work/fib.obj" --call _fib:cdecl 1)
c25=$(seconds qemu-i386-static "$work/fib" "$n")
c1=$(seconds qemu-i386-static "$work/fib" 1)
awk -v n="$n" -v v="$vi25" -v v1="$vi1" -v c="$c25" -v c1="$c1" 'BEGIN {
  vi = v - v1; cc = c - c1;
  printf "fib(%d) under the emulator: VI code %.3f s, g++ -O0 -m32 %.3f s, ratio %.2f (start-up taken off)\n", n, vi, cc, vi / cc
}'
