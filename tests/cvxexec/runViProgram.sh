#!/usr/bin/env bash
# Builds a VI program with the host tree's vi2obj (or an assembly file, NAME.s, with the outside
# assembler i686-w64-mingw32-as) and makes each run its comments name with cvxexec under the
# emulator, comparing standard output and exit code exactly (the comments: viRuns.sh).
# Usage: runViProgram.sh VI2OBJ CVXEXEC EMULATOR PROGRAM.vi WORKDIR [K/N]
# With K/N only every N-th run from the K-th is made, so that N entries share the program's runs.
set -u
vi2obj=$1 cvxexec=$2 emulator=$3 program=$4 work=$5 share=${6:-1/1}
. "$(dirname "$0")/viRuns.sh"
vi_add_program "$vi2obj" "$program" "$work" || exit 1
vi_keep_share "${share%/*}" "${share#*/}"
vi_make_runs "$cvxexec" "$emulator" "$work"
echo "${program##*/}: ${#run_calls[@]} runs, $failed_runs failed"
[ "${#run_calls[@]}" -gt 0 ] && [ "$failed_runs" = 0 ]
