#!/usr/bin/env bash
# Builds and runs each program of a folder with the program-build command (runProgram.sh): a
# program's expected exit code is the number that ends its name (functions13.cvx exits 13); cvxc
# compiles each source.
# usage: runPrograms.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR PROGRAM.cvx...
set -u
here=$(dirname "$0")
tools=("$1" "$2" "$3" "$4" "$5") work=$6
shift 6
failed=0
for program in "$@"; do
  name=$(basename "${program%.cvx}")
  expected=${name##*[a-zA-Z]}
  bash "$here/runProgram.sh" "${tools[@]}" "$work/$name" "$program" "$expected" || failed=1
done
exit $failed
