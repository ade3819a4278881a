#!/usr/bin/env bash
# Checks the loader's definition listing of one library: the LIBRARY and EXPORTS lines, then
# exactly COUNT decorated names, each of which the outside decoder (llvm-undname) reads as a
# function whose decoding contains DECODED (for instance "__stdcall CVX_EDIT::").
# usage: printDefCheck.sh LIBRARY COUNT DECODED EMULATOR CVXEXEC
set -u
library=$1 expected=$2 decodedText=$3 emulator=$4 cvxexec=$5
listing=$($emulator "$cvxexec" --print-def "$library") || { echo "FAIL: cvxexec --print-def $library"; exit 1; }
[ "$(printf '%s\n' "$listing" | head -2)" = "LIBRARY $library"$'\nEXPORTS' ] || { echo "FAIL: header: $listing"; exit 1; }
names=$(printf '%s\n' "$listing" | tail -n +3 | sed 's/^  //')
count=$(printf '%s\n' "$names" | grep -c '^?')
[ "$count" = "$expected" ] || { echo "FAIL: $count names listed, $expected expected"; exit 1; }
decoded=$(printf '%s\n' "$names" | llvm-undname 2>&1 | grep -cF "$decodedText")
[ "$decoded" = "$expected" ] || { echo "FAIL: $decoded names decode to functions with '$decodedText'"; exit 1; }
echo "print-def $library: $expected names"
