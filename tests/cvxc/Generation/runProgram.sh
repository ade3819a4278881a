#!/usr/bin/env bash
# The program-build command of generated code: compiles a source file with cvxc (or takes an
# object file as it is), links it with the start-up object and the import libraries of the kernel,
# the run time and kernel32 (made from the definitions cvxexec prints), runs the image with cvxexec
# under the emulator and compares its exit code with the expected one.
# usage: runProgram.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR PROGRAM(.cvx|.obj) EXPECTED_EXIT
set -u
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
cvxc=$(absolute "$1") cvxlink=$(absolute "$2") cvxexec=$(absolute "$3") emulator=$4 startup=$(absolute "$5")
work=$6 program=$(absolute "$7") expected=$8
mkdir -p "$work" && cd "$work" || exit 1
name=$(basename "${program%.*}")

for library in cvxkern cvxrun; do
  "$emulator" "$cvxexec" --print-def $library > $library.def || { echo "--print-def $library failed"; exit 1; }
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null ||
    { echo "import library $library failed"; exit 1; }
done
printf 'EXPORTS\n  ExitProcess=_ExitProcess@4\n' > kernel32.def
"$cvxlink" -TP -DefToImportLib:kernel32.dll -lkernel32.lib kernel32.def > /dev/null || { echo "kernel32.lib failed"; exit 1; }

case "$program" in
*.cvx)
  cp "$program" . && "$cvxc" "$name.cvx" || { echo "cvxc $name.cvx failed"; exit 1; } ;;
*.obj)
  [ "$(realpath "$program")" = "$(realpath "$name.obj" 2> /dev/null)" ] || cp "$program" "$name.obj" ;;
esac
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O$name.exe "$startup" $name.obj cvxkern.lib cvxrun.lib kernel32.lib ||
  { echo "linking $name.exe failed"; exit 1; }
timeout 60 "$emulator" "$cvxexec" $name.exe
code=$?
[ "$code" = "$expected" ] || { echo "$name.exe exited with $code, expected $expected"; exit 1; }
echo "$name.exe exited with $expected"
