#!/usr/bin/env bash
# Runs the probe cases of a case file and compares each with its expected lines.
# A case is a line "$ ARGS" (split as the shell splits it; $WORK names a scratch folder, $CASES
# the folder of the case file) followed
# by the expected output lines; a run that exits non-zero adds the line "exit N".
# usage: runProbeCases.sh EMULATOR PROBE CASEFILE WORKDIR
set -uo pipefail
emulator=$1 probe=$2 cases=$3 WORK=$4
CASES=$(dirname "$cases")
rm -rf "$WORK" && mkdir -p "$WORK"
expected="$WORK/expected" actual="$WORK/actual"
: >"$expected"
: >"$actual"
while IFS= read -r line || [[ -n $line ]]; do
  if [[ $line == '$ '* ]]; then
    args=${line#'$ '}
    echo "$line" >>"$expected"
    echo "$line" >>"$actual"
    eval "set -- $args"
    "$emulator" "$probe" "$@" 2>/dev/null | sed "s|$WORK|WORK|g" >>"$actual"
    status=${PIPESTATUS[0]}
    if ((status != 0)); then echo "exit $status" >>"$actual"; fi
  elif [[ $line != '#'* ]]; then
    echo "$line" >>"$expected"
  fi
done <"$cases"
diff -u "$expected" "$actual"
