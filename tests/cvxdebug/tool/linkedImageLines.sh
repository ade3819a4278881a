#!/usr/bin/env bash
# cvxdbgtool lines over an image that cvxlink -TP -d links from a VI program with line numbers
# (built by vi2obj) and an object from the mingw assembler whose "CVXDBG" records name two
# functions by paths with directories and extensions. The units must be the records' bare names
# and code ranges; every line that objdump -l -d shows for the VI object must come as a line row at
# the object's code offset + its address in the image (objdump counts the lines after a
# function's first one from 1, where the compiler's objects count from 0: those rows are compared
# by address, the first lines by number too).
# usage: linkedImageLines.sh VI2OBJ CVXLINK CVXDBGTOOL VI_PROGRAM WORK_DIR
set -u
vi2obj=$1 cvxlink=$2 tool=$3 program=$4 work=$5
as=i686-w64-mingw32-as objdump=i686-w64-mingw32-objdump
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wide() { printf '%s' "$1" | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' | paste -sd, ; }

"$vi2obj" "$program" lines.obj || { echo "vi2obj failed"; exit 1; }
cat > units.s <<S
  .text
  .globl _other
_other:
  nop
  nop
  ret
  .section CVXDBG,"dr"
  .short 16, 7000
  .long _lines, 12, name1
  .short 16, 7000
  .long _other, 3, name2
  .data
name1: .short $(wide 'C:\work\src\lines.cvx'),0
name2: .short $(wide 'D:\other.cvx'),0
S
$as units.s -o units.obj || { echo "as failed"; exit 1; }
"$cvxlink" -TP -d -E_lines -Oimage.exe lines.obj units.obj || { echo "cvxlink failed"; exit 1; }
"$tool" lines image.exe > lines.txt || fail "cvxdbgtool lines"

# Where the code section and the two functions lie (objdump's view of the image).
text=$($objdump -h image.exe | awk '$2 == ".text" { print $4 }')
[ -n "$text" ] || fail "no .text in the image"
first=$(printf '%08X' $((0x$text)))
grep -qx "unit lines $first $(printf '%08X' $((0x$text + 11)))" lines.txt || fail "unit lines: $(cat lines.txt)"
grep -q "^unit other " lines.txt || fail "unit other: $(cat lines.txt)"
grep -qx "file lines.cvx" lines.txt || fail "file lines.cvx"

# Every line objdump shows for the object: "lines.cvx:N" before the instruction at offset O.
$objdump -l -d lines.obj | awk '/^lines.cvx:/ { split($0, p, ":"); line = p[2]; next }
  line != "" && /^ *[0-9a-f]+:/ { sub(":", "", $1); print $1, line; line = "" }' > objdump.txt
[ -s objdump.txt ] || fail "objdump shows no lines"
firstLine=1
while read -r offset line; do
  address=$(printf '%08X' $((0x$text + 0x$offset)))
  row=$(grep "^line lines.cvx [0-9A-F]* [0-9]* $address\$" lines.txt)
  [ -n "$row" ] || fail "no line row at $address (objdump: line $line)"
  if [ $firstLine = 1 ]; then
    [ "$(echo "$row" | cut -d' ' -f4)" = "$line" ] || fail "first line at $address: $row, objdump $line"
    firstLine=0
  fi
done < objdump.txt

if [ $failures -gt 0 ]; then
  echo "--- cvxdbgtool lines:"; cat lines.txt
  exit 1
fi
echo "linked image lines: ok"
