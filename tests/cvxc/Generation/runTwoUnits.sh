#!/usr/bin/env bash
# A program of two units that share an interface, each compiled by a cvxc run of its own: both
# objects list the interface in their scope dictionary, the linked image lists it once (the
# linker keeps the first entry of each descriptor), and the program runs under the emulator with
# the goal unit using objects of the other unit's class through the interface. The domains of a
# class are written by each unit that uses them, in COMDAT sections the linker keeps once: the goal
# unit's copies point at a stand-in for a class descriptor it does not write, whether another unit
# implements the class (counterObj) or none does (amounts); the program links in either order.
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

# Each unit's copy of a domain's descriptor is a COMDAT section of selection "any": main.obj's
# facts refer to both domains; part.obj writes the domains of the class it implements.
for copy in 'main $amount$amounts$0$domain$' 'main $start$counterObj$0$domain$' 'part $start$counterObj$0$domain$'; do
  unit=${copy%% *} key=${copy#* }
  i686-w64-mingw32-objdump -h $unit.obj | grep -qF "LINK_ONCE_DISCARD (COMDAT $key " ||
    fail "$unit.obj has no COMDAT section (any) for $key"
done
# The descriptors' scope words: part.obj, which implements counterObj, points at its class
# descriptor; main.obj points at stand-ins.
scopeWords() { # <object> <descriptor key>: the targets of the relocations at the descriptor's word 2
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
_, _, _, symbols, count, optional, _ = struct.unpack_from('<HHIIIHH', data, 0)
strings = symbols + 18 * count
def name(i):
    raw = data[symbols + 18 * i:symbols + 18 * i + 8]
    if raw[:4] != b'\0\0\0\0': return raw.rstrip(b'\0').decode()
    at = strings + struct.unpack_from('<I', raw, 4)[0]
    return data[at:data.index(b'\0', at)].decode()
names, i = {}, 0
while i < count:
    names[i] = name(i)
    i += 1 + data[symbols + 18 * i + 17]
for index, n in names.items():
    value, number = struct.unpack_from('<Ih', data, symbols + 18 * index + 8)
    if n != sys.argv[2] or number <= 0: continue
    header = 20 + optional + 40 * (number - 1)
    relocations = struct.unpack_from('<I', data, header + 24)[0]
    for r in range(struct.unpack_from('<H', data, header + 32)[0]):
        offset, symbol = struct.unpack_from('<II', data, relocations + 10 * r)
        if offset == value + 8: print(names[symbol])
PY
}
[ "$(scopeWords main.obj '$amount$amounts$0$domain$')" = 'classScope$amounts' ] || fail "main.obj: amount's scope word"
[ "$(scopeWords main.obj '$start$counterObj$0$domain$')" = 'classScope$counterObj' ] || fail "main.obj: start's scope word"
[ "$(scopeWords part.obj '$start$counterObj$0$domain$')" = 'class$counterObj' ] || fail "part.obj: start's scope word"

makeImportLibraries
for order in "main.obj part.obj" "part.obj main.obj"; do
  # shellcheck disable=SC2086
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -Oshared.exe -Mshared.map "$startup" $order cvxkern.lib cvxrun.lib \
    kernel32.lib > link.txt || { cat link.txt; fail "linking $order"; }
  timeout 60 "$emulator" "$cvxexec" shared.exe
  code=$?
  [ "$code" = "$expected" ] || fail "shared.exe of $order exited with $code, expected $expected"
done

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
