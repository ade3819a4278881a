#!/usr/bin/env bash
# Builds a VI program with the host tree's vi2obj (or an assembly file, NAME.s, with the outside
# assembler i686-w64-mingw32-as) and runs each call its comments name with cvxexec under the
# emulator, comparing standard output and exit code exactly (assembly comments start with '#'):
#   ; object: OTHER.vi        another program loaded with it (built from the same folder)
#   ; run: NAME:CONV ARG...   a call; the lines that follow give what it must print:
#   ; out: TEXT               one line of standard output (TEXT may be empty)
#   ; err: TEXT               text that standard error must contain
#   ; exit: N                 the exit code (0 when not given)
# Usage: runViProgram.sh VI2OBJ CVXEXEC EMULATOR PROGRAM.vi WORKDIR
set -u
vi2obj=$1 cvxexec=$2 emulator=$3 program=$4 work=$5
mkdir -p "$work"
name=$(basename "$program")
dir=$(dirname "$program")
objects=()
build() { # <program.vi or program.s>
  local object="$work/$(basename "$1").obj"
  if [[ "$1" == *.s ]]; then
    i686-w64-mingw32-as "$1" -o "$object" || { echo "the assembler failed on $1"; exit 1; }
  else
    "$vi2obj" "$1" "$object" || { echo "vi2obj failed on $1"; exit 1; }
  fi
  objects+=(--object "$object")
}
build "$program"
while IFS= read -r other; do build "$dir/$other"; done < <(sed -n 's/^[;#] object: //p' "$program")

failures=0
runs=0
check() { # compares the pending run
  [ -z "${call:-}" ] && return
  runs=$((runs + 1))
  local actualOut actualErr code
  actualOut=$("$emulator" "$cvxexec" "${objects[@]}" --call $call 2>"$work/stderr")
  code=$?
  actualErr=$(cat "$work/stderr")
  if [ "$actualOut" != "$expectedOut" ] || [ "$code" != "$expectedExit" ] || { [ -n "$expectedErr" ] && ! grep -qF -- "$expectedErr" "$work/stderr"; }; then
    failures=$((failures + 1))
    echo "FAILED: --call $call"
    echo "  expected exit $expectedExit, output:"; printf '%s\n' "$expectedOut" | sed 's/^/    /'
    [ -n "$expectedErr" ] && echo "  expected on stderr: $expectedErr"
    echo "  actual exit $code, output:"; printf '%s\n' "$actualOut" | sed 's/^/    /'
    echo "  stderr:"; printf '%s\n' "$actualErr" | sed 's/^/    /'
  fi
  call=
}
call=
while IFS= read -r line; do
  [[ "$line" == "# "* ]] && line="; ${line#\# }"
  case "$line" in
  "; run: "*) check; call=${line#; run: }; expectedOut=; first=1; expectedExit=0; expectedErr= ;;
  "; out:"*) text=${line#; out:}; text=${text# }
    if [ $first = 1 ]; then expectedOut=$text; first=0; else expectedOut+=$'\n'"$text"; fi ;;
  "; err: "*) expectedErr=${line#; err: } ;;
  "; exit: "*) expectedExit=${line#; exit: } ;;
  esac
done < <(grep -a -E '^[;#] (run|out|err|exit)' "$program") # the listing's other lines are skipped unread
check
echo "$name: $runs runs, $failures failed"
[ "$runs" -gt 0 ] && [ "$failures" = 0 ]
