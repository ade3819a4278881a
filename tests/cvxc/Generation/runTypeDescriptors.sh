#!/usr/bin/env bash
# A goal unit compiled with full debug information walks its own type-descriptor dictionary at
# run time: for each element the run time's descriptor index must know the descriptor and must
# not know the word after it. The program exits with the number of elements it checked, which
# must equal the number of non-null words between the first word and the end marker of the
# linked image's CVXtpl section, counted here from the image's bytes.
# usage: runTypeDescriptors.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR SOURCE_DIR
# SOURCE_DIR holds main.cvx (the goal unit) and start.s (gives the dictionary's address).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/importLibraries.sh"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
cvxc=$(absolute "$1") cvxlink=$(absolute "$2") cvxexec=$(absolute "$3") emulator=$4 startup=$(absolute "$5")
work=$6 sources=$7
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cp "$sources"/* "$work"/ && cd "$work" || exit 1

"$cvxc" /DEBUG:FULL /L:STAT- main.cvx > main.listing || { cat main.listing; fail "cvxc main.cvx"; }
i686-w64-mingw32-as --32 -o start.obj start.s || fail "assembling start.s"

makeImportLibraries
printf 'LIBRARY cvxprobe\nEXPORTS\n  ?IsTypeDescriptor@Probe@CVX@@YGIPBX@Z\n' > cvxprobe.def
"$cvxlink" -TP -DefToImportLib:cvxprobe.dll -lcvxprobe.lib cvxprobe.def > /dev/null || fail "cvxprobe.lib"
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 -Omain.exe "$startup" main.obj start.obj cvxkern.lib cvxrun.lib \
  kernel32.lib cvxprobe.lib > link.txt || { cat link.txt; fail "linking"; }

# The image's CVXtpl words (little-endian in objdump's dump): word 0 unused, then the elements
# up to the end marker fffffffe; null words are no elements.
words=$(i686-w64-mingw32-objdump -s -j CVXtpl main.exe | awk '/^ [0-9a-f]+ / { for (i = 2; i <= 5; i++) print $i }' |
  grep -E '^[0-9a-f]{8}$' | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/')
[ -n "$words" ] || fail "the image has no CVXtpl section"
expected=$(awk 'NR == 1 { next } $0 == "fffffffe" { exit } $0 != "00000000" { n++ } END { print n + 0 }' <<< "$words")
[ "$expected" -ge 2 ] || fail "the image's type-descriptor dictionary holds $expected descriptors"

timeout 120 "$emulator" "$cvxexec" main.exe
code=$?
[ "$code" = "$expected" ] || fail "main.exe exited with $code, expected $expected (the number of descriptors)"
echo "main.exe checked all $expected descriptors of its dictionary"
