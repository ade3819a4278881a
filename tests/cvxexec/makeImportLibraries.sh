#!/usr/bin/env bash
# Writes the import libraries that compiled programs link with (the kernel and the run time from
# the definitions cvxexec prints, kernel32 with the services the start-up object calls) into one
# folder, once for every program run of the tree.
# usage: makeImportLibraries.sh CVXLINK CVXEXEC EMULATOR FOLDER
set -eu
cvxlink=$1 cvxexec=$2 emulator=$3 folder=$4
mkdir -p "$folder" && cd "$folder"
for library in cvxkern cvxrun; do
  "$emulator" "$cvxexec" --print-def $library > $library.def
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null
done
printf 'EXPORTS\n  ExitProcess=_ExitProcess@4\n' > kernel32.def
"$cvxlink" -TP -DefToImportLib:kernel32.dll -lkernel32.lib kernel32.def > /dev/null
