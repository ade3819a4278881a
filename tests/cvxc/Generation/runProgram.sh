#!/usr/bin/env bash
# The program-build command of generated code: scripts/run with the given tools (cvxc compiles a
# source file, an object file is taken as it is; linked with the start-up object and the import
# libraries of the kernel, the run time and kernel32; run with cvxexec under the emulator), and the
# program's exit code compared with the expected one.
# usage: runProgram.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR PROGRAM(.cvx|.obj) EXPECTED_EXIT
set -u
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
export CVXC=$(absolute "$1") CVXLINK=$(absolute "$2") CVXEXEC=$(absolute "$3") EMULATOR=$4 STARTUP=$(absolute "$5")
export CVX_RUN_DIR=$(absolute "$6")
program=$(absolute "$7") expected=$8
name=$(basename "${program%.*}")
bash "$(dirname "$0")/../../../scripts/run" "$program"
code=$?
[ "$code" = "$expected" ] || { echo "$name.exe exited with $code, expected $expected"; exit 1; }
echo "$name.exe exited with $expected"
