#!/usr/bin/env bash
# A program of two units that share an interface, each compiled by a cvxc run of its own: both
# objects list the interface in their scope dictionary, the linked image lists it once (the
# linker keeps the first entry of each descriptor), and the program runs under the emulator with
# the goal unit using objects of the other unit's class through the interface.
# usage: runTwoUnits.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR SOURCE_DIR EXPECTED_EXIT
# SOURCE_DIR holds main.cvx (the goal), part.cvx and the header they share; the interface's
# descriptor is interface$counter.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/importLibraries.sh"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
cvxc=$(absolute "$1") cvxlink=$(absolute "$2") cvxexec=$(absolute "$3") emulator=$4 startup=$(absolute "$5")
work=$6 sources=$7 expected=$8
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cp "$sources"/* "$work"/ && cd "$work" || exit 1

for unit in main part; do
  "$cvxc" /L:STAT- $unit.cvx > $unit.listing || { cat $unit.listing; fail "cvxc $unit.cvx"; }
  i686-w64-mingw32-objdump -r -j 'CVXini$C' $unit.obj | grep -q ' dir32 *interface\$counter$' ||
    fail "$unit.obj does not list interface\$counter in its scope dictionary"
done

makeImportLibraries
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 -Oshared.exe -Mshared.map "$startup" main.obj part.obj cvxkern.lib cvxrun.lib \
  kernel32.lib > link.txt || { cat link.txt; fail "linking"; }

# The interface descriptor's address: the image base and its relative address in the map's names
# ("03:000036C0 interface$counter"); then the words of the image's scope dictionary that hold it.
rva=$(tr -d '\r' < shared.map | sed -nE 's/^[0-9A-Fa-f]{2}:([0-9A-Fa-f]{8}) interface\$counter *$/\1/p' | head -1)
[ -n "$rva" ] || { cat shared.map; fail "interface\$counter is not in the map"; }
base=$(i686-w64-mingw32-objdump -p shared.exe | sed -nE 's/^ImageBase[[:space:]]+([0-9A-Fa-f]+)$/\1/p')
[ -n "$base" ] || fail "the image has no image base"
address=$(printf '%08x' $((0x$base + 0x$rva)))
words=$(i686-w64-mingw32-objdump -s -j CVXini shared.exe | awk '/^ [0-9a-f]+ / { for (i = 2; i <= 5; i++) print $i }' |
  grep -E '^[0-9a-f]{8}$' | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/')
[ -n "$words" ] || fail "the image has no CVXini section"
count=$(grep -ciE "^$address$" <<< "$words")
[ "$count" = 1 ] || fail "the image's scope dictionary lists interface\$counter $count times (address $address)"

timeout 60 "$emulator" "$cvxexec" shared.exe
code=$?
[ "$code" = "$expected" ] || fail "shared.exe exited with $code, expected $expected"
echo "shared.exe exited with $expected; interface\$counter listed once"
