#!/usr/bin/env bash
# Checks that every routine of the compiler's run-time routine table is exported by its library
# under exactly its decorated name: the table comes from the host tree's generation tests
# (routines.txt, "<library> <name>" per line), the exports from cvxexec --print-def.
# usage: checkRoutineExports.sh GENERATION_TESTS CVXEXEC EMULATOR WORK_DIR
set -u
tests=$1 cvxexec=$2 emulator=$3 work=$4
mkdir -p "$work" || exit 1
CVX_GENERATION_OUTPUT=$work "$tests" --gtest_filter='runTimeRoutineTable.writesTheNames*' > /dev/null ||
  { echo "the generation tests did not write the table"; exit 1; }
for library in cvxkern cvxrun; do
  "$emulator" "$cvxexec" --print-def $library > "$work/$library.def" || { echo "--print-def $library failed"; exit 1; }
done
missing=0 rows=0
while read -r library name; do
  rows=$((rows + 1))
  grep -qxF "  $name" "$work/$library.def" || { echo "$library does not export $name"; missing=$((missing + 1)); }
done < "$work/routines.txt"
echo "$rows routines, $missing not exported"
[ "$rows" -gt 0 ] && [ "$missing" = 0 ]
