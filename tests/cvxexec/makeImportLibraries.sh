#!/usr/bin/env bash
# Writes the import libraries that compiled programs link with into one folder, once for every
# program run of the tree: each system library and kernel32 from the definitions cvxexec prints (a
# library cvxexec does not bind yet is left out), as scripts/run makes them.
# usage: makeImportLibraries.sh CVXLINK CVXEXEC EMULATOR FOLDER
set -eu
cvxlink=$1 cvxexec=$2 emulator=$3 folder=$4
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder"
for library in cvxkern cvxrun kernel32 cvxgui cvxchain cvxedit cvxdebug cvxrtool; do
  if ! "$emulator" "$cvxexec" --print-def $library > $library.def 2> /dev/null; then
    case $library in
    cvxkern | cvxrun | kernel32) echo "cvxexec --print-def $library failed"; exit 1 ;;
    *) rm -f $library.def; continue ;;
    esac
  fi
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null
done
