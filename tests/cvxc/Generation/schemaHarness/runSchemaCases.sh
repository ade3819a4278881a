#!/usr/bin/env bash
# Runs a family's schema cases under the emulator: the host tree's suite writes them (CASE.obj and
# CASE.vi) into WORK_DIR, then the runs that the listings name are made together (viRuns.sh), each
# case's object taken as it lies beside its listing.
# usage: runSchemaCases.sh SUITE CVXEXEC EMULATOR WORK_DIR
# Under GoogleTest's sharding variables only the shard's cases are written and run, in a folder of
# the shard's own beside WORK_DIR (WORK_DIR.shard1 for the first).
set -u
here=$(cd "$(dirname "$0")" && pwd)
suite=$1 cvxexec=$2 emulator=$3 work=$4
[ -n "${GTEST_SHARD_INDEX:-}" ] && work=$work.shard$((GTEST_SHARD_INDEX + 1))
. "$here/../../../cvxexec/viRuns.sh"
rm -rf "$work" && mkdir -p "$work/cases" || exit 1
CVX_SCHEMA_OUTPUT=$work/cases "$suite" > "$work/suite.log" 2>&1 || { cat "$work/suite.log"; echo "the suite failed"; exit 1; }
broken=0 cases=0
for program in "$work"/cases/*.vi; do
  grep -q '^; run: ' "$program" || continue
  cases=$((cases + 1))
  vi_add_program - "$program" "$work" || broken=$((broken + 1))
done
vi_make_runs "$cvxexec" "$emulator" "$work"
failed=$((broken + ${#failed_owners[@]}))
echo "$cases cases run, $failed failed"
[ "$cases" -gt 0 ] && [ "$failed" = 0 ]
