#!/usr/bin/env bash
# Builds and runs the programs of examples/ with scripts/run and the given tools, each with its
# input and arguments, and compares its standard output and exit code with the expected ones.
# usage: runExamples.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR
set -u
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
export CVXC=$(absolute "$1") CVXLINK=$(absolute "$2") CVXEXEC=$(absolute "$3") EMULATOR=$4 STARTUP=$(absolute "$5")
work=$(absolute "$6")
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
# The import libraries are made once for all the examples.
export CVX_RUN_LIBRARIES=$work/libraries
failures=0

# example NAME EXPECTED_CODE INPUT EXPECTED_OUTPUT SCRIPT_ARGUMENT...: runs scripts/run with the
# arguments in the folder WORK/NAME (the program's current folder), INPUT on standard input.
example() {
  local name=$1 expected_code=$2 input=$3 expected_output=$4
  shift 4
  mkdir -p "$work/$name"
  (cd "$work/$name" && printf '%s' "$input" | CVX_RUN_DIR=$work/$name/build bash "$root/scripts/run" "$@" \
    > "$work/$name.out" 2> "$work/$name.err")
  local code=$?
  if [ "$code" != "$expected_code" ] || [ "$(cat "$work/$name.out")" != "$expected_output" ]; then
    echo "FAIL $name: exit code $code (expected $expected_code); output:"
    cat "$work/$name.out"
    echo "-- expected:"
    printf '%s\n' "$expected_output"
    echo "-- standard error:"
    cat "$work/$name.err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

example countdown42 42 "" "" "$root/examples/countdown42.cvx"
example hello 0 "" "Hello, world!" "$root/examples/hello.cvx"
# Lines with and without their last line end, non-ASCII letters, trailing blanks.
example greet 0 $'Ada\nZoë  \nÅsa Öberg' $'Who is there?\nHello, Ada!\nHello, Zoë!\nHello, Åsa Öberg!\nGreeted 3 names.' \
  "$root/examples/greet.cvx"
example greetNobody 0 "" $'Who is there?\nGreeted 0 names.' "$root/examples/greet.cvx"
example window 0 "" "The task window is made; posting an event to it.
Event e_user(7) came through the message loop; destroying the window.
The task window is destroyed.
The message loop has ended." "$root/examples/window.cvx"
example notes 0 "" "Stored 3 notes in notes.chain; read back after reopening:
2: buy bread
1: write the report
3: call Ada" "$root/examples/notes.cvx"
# The program ran in its current folder, where it left its database.
[ -f "$work/notes/notes.chain" ] || {
  echo "FAIL notes: no notes.chain in the program's current folder"
  failures=$((failures + 1))
}
example split 0 "" $'Hello from tally.dll\ntwice 21 is 42' --dll "$root/examples/split/tally.cvx" "$root/examples/split/main.cvx"
exit $((failures > 0))
