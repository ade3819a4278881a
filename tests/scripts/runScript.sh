#!/usr/bin/env bash
# scripts/run over small programs, with the given tools: the source is compiled where it lies (its
# sibling header is found, diagnostics name the path as given, nothing is written beside it), the
# program's exit code and its arguments come through, and a failed compile, a failed link, a run-time error and bad
# arguments each give their own exit code and message.
# usage: runScript.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR
set -u
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
export CVXC=$(absolute "$1") CVXLINK=$(absolute "$2") CVXEXEC=$(absolute "$3") EMULATOR=$4 STARTUP=$(absolute "$5")
work=$(absolute "$6")
run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/run
cd "$(dirname "$0")" || exit 1
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
sources=$(find programs -type f | sort)

# case NAME EXPECTED_CODE EXPECTED_STDERR_TEXT PROGRAM [ARGUMENT...]: runs the program in the run
# folder WORK/NAME and checks the exit code and that standard error holds the text.
case_() {
  local name=$1 expected=$2 text=$3
  shift 3
  CVX_RUN_DIR=$work/$name bash "$run" "$@" > "$work/$name.out" 2> "$work/$name.err"
  local code=$?
  if [ "$code" != "$expected" ]; then
    echo "FAIL $name: exit code $code, expected $expected; standard error:"
    cat "$work/$name.err"
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$work/$name.err"; then
    echo "FAIL $name: standard error lacks \"$text\":"
    cat "$work/$name.err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

case_ siblingHeader 7 "" programs/withHeader/seven.cvx
case_ objectFile 7 "" "$work/siblingHeader/seven.obj"
case_ compileFails 122 "programs/undeclared.cvx(4,3) : error c229" programs/undeclared.cvx
case_ linkFails 123 "undefined name '_notInAnyLibrary@0'" programs/unresolved.cvx
case_ runTimeErrorLine 1 "programs/divideByZero.cvx(11) : error r001" programs/divideByZero.cvx
case_ arguments 0 "" programs/commandLine.cvx one "two words"
[[ $(cat "$work/arguments.out") == *'commandLine.exe one "two words"' ]] || {
  echo "FAIL arguments: the command line is: $(cat "$work/arguments.out")"
  failures=$((failures + 1))
}
case_ buildOnly 0 "" --build programs/withHeader/seven.cvx
[ "$(cat "$work/buildOnly.out")" = "$work/buildOnly/seven.exe" ] && [ -f "$work/buildOnly/seven.exe" ] || {
  echo "FAIL buildOnly: standard output is \"$(cat "$work/buildOnly.out")\", not the image made"
  failures=$((failures + 1))
}
case_ noFile 125 "scripts/run: no file programs/absent.cvx" programs/absent.cvx
case_ notAProgram 125 "is neither a .cvx nor an .obj file" programs/withHeader/exitCode.cvh
case_ noProgram 125 "usage: scripts/run"
case_ dllWithoutExports 125 "no file programs/withHeader/seven.def" --dll programs/withHeader/seven.cvx programs/withHeader/seven.cvx

# Programs whose file and folder names hold a space, a leading "-", letters outside ASCII or a
# quote build and run like any other: each is a copy of the program that exits with 7. A double
# quote, which the compiler's command line reads as grouping, is refused with its reason.
odd=$work/odd\ folder
mkdir -p "$odd" && cp programs/withHeader/seven.cvx programs/withHeader/exitCode.cvh "$odd/" || exit 1
printf '' > "$odd/say \"hi\".cvx"
case_ "double quote" 125 'cvxc takes no file name with a double quote' "$odd/say \"hi\".cvx"
oddNames=("with space" "-leading" $'n\xc3\xa4me\xc3\x9f' "it's" "--")
for oddName in "${oddNames[@]}"; do
  cp "$odd/seven.cvx" "$odd/$oddName.cvx" || exit 1
  # From the source's own folder too, so that a leading "-" starts the argument.
  (
    cd "$odd" || exit 1
    failures=0
    case_ "odd $oddName" 7 "" "$oddName.cvx"
    exit "$failures"
  )
  failures=$((failures + $?))
  case_ "odd path $oddName" 7 "" "$odd/$oddName.cvx"
done

if [ "$(find programs -type f | sort)" != "$sources" ]; then
  echo "FAIL files written beside the sources:" $(find programs -type f | sort)
  failures=$((failures + 1))
fi
exit $((failures > 0))
