#!/usr/bin/env bash
# Compiled programs that reach the console through kernel32's services, declared in the programs
# as API calls and linked with an import library of those names: each runs under the emulator with
# piped input and arguments, and its standard output must be the exact bytes written here by hand
# (UTF-8 of the program's UTF-16 text), its exit code the number the case gives.
# usage: runConsolePrograms.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR PROGRAM_DIR
set -u
cvxc=$1 cvxlink=$2 cvxexec=$3 emulator=$4 startup=$5 work=$6 programs=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The import libraries every program run links with, made as scripts/run makes them.
bash "$here/makeImportLibraries.sh" "$cvxlink" "$cvxexec" "$emulator" "$work/libraries" || fail "import libraries"
cd "$work" && cp libraries/cvxkern.lib libraries/cvxrun.lib libraries/kernel32.lib . || fail "import libraries"

build() { # program
  cp "$programs/$1.cvx" . && "$cvxc" "$1.cvx" > "$1.compile" 2>&1 || { fail "cvxc $1"; cat "$1.compile"; return 1; }
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O$1.exe "$startup" $1.obj cvxkern.lib cvxrun.lib kernel32.lib > /dev/null ||
    { fail "linking $1"; return 1; }
}

check() { # name, program, input (printf format), expected output (printf format), expected exit, arguments...
  local name=$1 program=$2 input=$3 expected=$4 code=$5
  shift 5
  printf "$input" | "$emulator" "$cvxexec" $program.exe "$@" > $name.out 2> $name.err
  local got=$?
  [ "$got" = "$code" ] || fail "$name: exit $got, expected $code ($(head -c 300 $name.err))"
  printf "$expected" > $name.expected
  cmp -s $name.out $name.expected || { fail "$name: output differs"; od -c $name.out | head -20; }
}

# Console text: the greeting's characters beyond ASCII (u with diaeresis, sharp s, euro, G clef
# from a surrogate pair), each input line echoed with its own end (the last has none), then the
# command line with the arguments quoted as the system quotes them.
greeting='Gr\303\274\303\237e, \342\202\254uro \360\235\204\236!\n'
build consoleEcho &&
  check console-lines consoleEcho 'one\nzwei \303\251\342\202\254\r\nlast' \
        "$greeting> one\n> zwei \303\251\342\202\254\r\n> lastconsoleEcho.exe \"a b\" \"q\\\\\"x\" \303\251\n" 3 \
        "a b" 'q"x' $'\303\251' &&
  check console-empty consoleEcho '' "$greeting""consoleEcho.exe\n" 0
# File services on the standard handles: the same bytes through reads of 5 bytes.
build fileEcho &&
  check file-lines fileEcho 'one\nzwei \303\251\n' 'Gr\303\274\303\237e \342\202\254\none\nzwei \303\251\n' 3 &&
  check file-empty fileEcho '' 'Gr\303\274\303\237e \342\202\254\n' 0

[ $failures = 0 ] || exit 1
echo "console programs: all cases pass"
