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
# A VI2OBJ of "-" builds no listing: each one's object lies beside it (NAME.vi -> NAME.obj), as
# the schema suites write their cases (assembly files are still assembled).
# The i386 suites run this for hundreds of programs, so it starts no process beyond the builds, the
# runs and one grep: names and texts are taken apart with bash's own expansions.
set -u
vi2obj=$1 cvxexec=$2 emulator=$3 program=$4 work=$5
mkdir -p "$work"
name=${program##*/}
dir=.
[[ "$program" == */* ]] && dir=${program%/*}
objects=()
build() { # <program.vi or program.s>
  local object="$work/${1##*/}.obj"
  if [[ "$1" == *.s ]]; then
    i686-w64-mingw32-as "$1" -o "$object" || { echo "the assembler failed on $1"; exit 1; }
  elif [ "$vi2obj" = - ]; then
    object=${1%.vi}.obj
    [ -f "$object" ] || { echo "no object beside $1"; exit 1; }
  else
    "$vi2obj" "$1" "$object" || { echo "vi2obj failed on $1"; exit 1; }
  fi
  objects+=(--object "$object")
}
# The comment lines that matter, in one pass (the listing's other lines are skipped unread).
directives=()
while IFS= read -r line; do
  [[ "$line" == "# "* ]] && line="; ${line#\# }"
  directives+=("$line")
done < <(grep -a -E '^[;#] (object|run|out|err|exit)' "$program")
build "$program"
for line in "${directives[@]}"; do
  [[ "$line" == "; object: "* ]] && build "$dir/${line#; object: }"
done

failures=0
runs=0
check() { # compares the pending run
  [ -z "${call:-}" ] && return
  runs=$((runs + 1))
  local actualOut actualErr code
  actualOut=$("$emulator" "$cvxexec" "${objects[@]}" --call $call 2>"$work/stderr" </dev/null)
  code=$?
  actualErr=
  IFS= read -r -d '' actualErr < "$work/stderr"
  actualErr=${actualErr%$'\n'}
  if [ "$actualOut" != "$expectedOut" ] || [ "$code" != "$expectedExit" ] || [[ "$actualErr" != *"$expectedErr"* ]]; then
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
for line in "${directives[@]}"; do
  case "$line" in
  "; run: "*) check; call=${line#; run: }; expectedOut=; first=1; expectedExit=0; expectedErr= ;;
  "; out:"*) text=${line#; out:}; text=${text# }
    if [ $first = 1 ]; then expectedOut=$text; first=0; else expectedOut+=$'\n'"$text"; fi ;;
  "; err: "*) expectedErr=${line#; err: } ;;
  "; exit: "*) expectedExit=${line#; exit: } ;;
  esac
done
check
echo "$name: $runs runs, $failures failed"
[ "$runs" -gt 0 ] && [ "$failures" = 0 ]
