#!/usr/bin/env bash
# Runs a family's schema cases under the emulator: the host tree's suite writes them (CASE.obj and
# CASE.vi) into WORK_DIR, then every case whose listing names runs is run by runViProgram.sh, which
# takes the object beside the listing as it is. It runs in a subshell of this one, not in a bash
# of its own: a family has dozens of cases.
# usage: runSchemaCases.sh SUITE CVXEXEC EMULATOR WORK_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
suite=$1 cvxexec=$2 emulator=$3 work=$4
rm -rf "$work" && mkdir -p "$work/cases" || exit 1
CVX_SCHEMA_OUTPUT=$work/cases "$suite" > "$work/suite.log" 2>&1 || { cat "$work/suite.log"; echo "the suite failed"; exit 1; }
failed=0 cases=0
for program in "$work"/cases/*.vi; do
  grep -q '^; run: ' "$program" || continue
  cases=$((cases + 1))
  name=${program##*/}
  name=${name%.vi}
  (. "$here/../../../cvxexec/runViProgram.sh" - "$cvxexec" "$emulator" "$program" "$work/$name") ||
    failed=$((failed + 1))
done
echo "$cases cases run, $failed failed"
[ "$cases" -gt 0 ] && [ "$failed" = 0 ]
