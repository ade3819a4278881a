#!/usr/bin/env bash
# Compiles every include file of the include folder on its own: a program that includes it and
# does nothing else must compile without a diagnostic.
# usage: compileIncludeFiles.sh CVXC INCLUDE_FOLDER WORK_FOLDER
set -u
cvxc=$1 include=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 2
failures=0
for file in "$include"/*.cvh; do
  name=$(basename "${file%.cvh}")
  mkdir -p "$work/$name"
  printf '#include "%s"\n\ngoal\n  succeed().\n' "$(basename "$file")" > "$work/$name/uses_$name.cvx"
  if ! (cd "$work/$name" && "$cvxc" /L:STAT- "/Include:$include" "uses_$name.cvx" > compile.log 2>&1) ||
     grep -q -e " : warning " -e " : error " "$work/$name/compile.log"; then
    echo "FAIL $file:"
    cat "$work/$name/compile.log"
    failures=$((failures + 1))
  else
    echo "ok   $file"
  fi
done
exit $((failures > 0))
