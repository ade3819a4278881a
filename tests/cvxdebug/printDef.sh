#!/usr/bin/env bash
# The loader's definition listing of the debugger library: LIBRARY and EXPORTS lines, then the 28
# decorated names, each of which the outside decoder reads as a stdcall function.
# usage: printDef.sh EMULATOR CVXEXEC
set -u
emulator=$1 cvxexec=$2
listing=$($emulator "$cvxexec" --print-def cvxdebug) || { echo "FAIL: cvxexec --print-def cvxdebug"; exit 1; }
[ "$(printf '%s\n' "$listing" | head -2)" = $'LIBRARY cvxdebug\nEXPORTS' ] || { echo "FAIL: header: $listing"; exit 1; }
names=$(printf '%s\n' "$listing" | tail -n +3 | sed 's/^  //')
count=$(printf '%s\n' "$names" | grep -c '^?')
[ "$count" = 28 ] || { echo "FAIL: $count names listed, 28 expected"; exit 1; }
decoded=$(printf '%s\n' "$names" | llvm-undname 2>&1 | grep -c '__stdcall')
[ "$decoded" = 28 ] || { echo "FAIL: $decoded names decode to stdcall functions"; exit 1; }
echo "print-def: 28 names"
