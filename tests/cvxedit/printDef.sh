#!/usr/bin/env bash
# The loader's definition listing of the editor library: LIBRARY and EXPORTS lines, then the 147
# decorated names (every export but the library's entry point), each of which the outside decoder
# reads as a stdcall function of CVX_EDIT.
# usage: printDef.sh EMULATOR CVXEXEC
set -u
emulator=$1 cvxexec=$2
listing=$($emulator "$cvxexec" --print-def cvxedit) || { echo "FAIL: cvxexec --print-def cvxedit"; exit 1; }
[ "$(printf '%s\n' "$listing" | head -2)" = $'LIBRARY cvxedit\nEXPORTS' ] || { echo "FAIL: header: $listing"; exit 1; }
names=$(printf '%s\n' "$listing" | tail -n +3 | sed 's/^  //')
count=$(printf '%s\n' "$names" | grep -c '^?')
[ "$count" = 147 ] || { echo "FAIL: $count names listed, 147 expected"; exit 1; }
decoded=$(printf '%s\n' "$names" | llvm-undname 2>&1 | grep -c '__stdcall CVX_EDIT::')
[ "$decoded" = 147 ] || { echo "FAIL: $decoded names decode to stdcall functions of CVX_EDIT"; exit 1; }
echo "print-def: 147 names"
