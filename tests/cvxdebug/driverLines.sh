#!/usr/bin/env bash
# The debugger library's exports over a linked image mapped into the calling process: the image
# that tool/linkedImageLines.sh links (and checks with the host tree's cvxdbgtool) is loaded by
# the i386 driver cvxdbglines, which must hand the browse information the same files and lines,
# in the same order, as the host tool prints; the kernel's own line look-up must answer, for every
# address that received a line, the last line and file given for it.
# usage: driverLines.sh VI2OBJ CVXLINK HOST_CVXDBGTOOL DRIVER EMULATOR VI_PROGRAM WORK_DIR
set -u
vi2obj=$1 cvxlink=$2 tool=$3 driver=$4 emulator=$5 program=$6 work=$7
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/tool/linkedImageLines.sh" "$vi2obj" "$cvxlink" "$tool" "$program" "$work" || exit 1
cd "$work" || exit 1
text=$(i686-w64-mingw32-objdump -h image.exe | awk '$2 == ".text" { print $4 }')
$emulator "$driver" image.exe "$text" > driver.txt || { echo "FAIL: cvxdbglines"; exit 1; }
grep -v '^unit ' lines.txt > expected.txt
[ -s expected.txt ] || { echo "FAIL: the host tool gave no lines"; exit 1; }
if ! diff expected.txt driver.txt; then
  echo "FAIL: the exports gave other lines than cvxdbgtool"
  exit 1
fi
$emulator "$driver" image.exe "$text" --kernel > kernel.txt || { echo "FAIL: cvxdbglines --kernel"; exit 1; }
awk '$1 == "line" { last[$5] = $4 " " $2 } END { for (a in last) print "kernel " a " " last[a] }' expected.txt |
  sort > kernelExpected.txt
if ! diff kernelExpected.txt <(sort kernel.txt); then
  echo "FAIL: the kernel's line look-up answers other lines than the debugger loaded"
  exit 1
fi
echo "driver lines: ok ($(wc -l < kernel.txt) addresses agree with the kernel)"
