#!/usr/bin/env bash
# Compiles one Corvex program with one option set, links it with the shared import libraries and
# runs it under the emulator: its exit code must be the number that ends its name (gcd12.cvx exits
# 12). A program may name a fault it still meets under some option sets with lines of the form
#   % known fault: OPTIONSET... : what goes wrong
# (OPTIONSET is default, noopt, debug or all): a wrong result there is reported and skipped (exit
# 77), a right one passes, so a mend turns the run into an ordinary check without an edit. A program
# whose result rightly differs under an option set says so with
#   % expected under OPTIONSET: CODE because ...
# (a program that needs final calls to keep its stack overflows without optimisation).
# usage: runOptionSet.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP LIBRARIES WORK OPTIONSET PROGRAM.cvx
set -u
cvxc=$1 cvxlink=$2 cvxexec=$3 emulator=$4 startup=$5 libraries=$6 work=$7 optionSet=$8 program=$9
case "$optionSet" in
default) options=() ;;
noopt) options=(/Optimize:None) ;;
debug) options=(/DEBUG:FULL "/DEBUGDir:$work") ;;
*) echo "unknown option set $optionSet"; exit 2 ;;
esac
name=$(basename "${program%.cvx}")
expected=${name##*[a-zA-Z]}
own=$(sed -n "s/^% expected under $optionSet: *\([0-9]*\).*/\1/p" "$program")
[ -z "$own" ] || expected=$own
# The include files of the system's libraries (include/) are on the include path.
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
cp "$program" . || exit 2

knownFault() {
  local marks
  marks=$(sed -n 's/^% known fault: *\([a-z ]*\):.*/\1/p' "$program")
  [ -n "$marks" ] || return 1
  for mark in $marks; do
    [ "$mark" = all ] || [ "$mark" = "$optionSet" ] && return 0
  done
  return 1
}
# Under a known fault the wrong result is a skip; anything else is a failure.
wrong() {
  echo "$name ($optionSet): $*"
  if knownFault; then
    echo "known fault still present: $(sed -n 's/^% known fault: *[a-z ]*: *//p' "$program" | head -1)"
    exit 77
  fi
  exit 1
}

"$cvxc" "${options[@]}" "/Include:$root/include" "$name.cvx" > compile.log 2>&1 || { cat compile.log; wrong "cvxc failed"; }
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 "-O$name.exe" "$startup" "$name.obj" "$libraries"/*.lib > link.log 2>&1 ||
  { cat link.log; wrong "linking failed"; }
# A guard against a program that never ends, not a measure of speed.
timeout "${CVX_RUN_TIMEOUT:-300}" "$emulator" "$cvxexec" "$name.exe" > run.log 2>&1
code=$?
[ "$code" = "$expected" ] || { cat run.log; wrong "exited with $code, expected $expected"; }
echo "$name ($optionSet) exited with $expected"
