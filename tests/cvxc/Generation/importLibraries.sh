# Import libraries that a program compiled by the run scripts links against, made in the current
# folder: cvxkern.lib and cvxrun.lib from the loader's lists of what the kernel and the run time
# export, and kernel32.lib for the system routine the start-up ends with. Sourced by the run
# scripts, which set $emulator, $cvxexec and $cvxlink and define fail.
makeImportLibraries() {
  local library
  for library in cvxkern cvxrun; do
    "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
    "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null || fail "import library $library"
  done
  printf 'EXPORTS\n  ExitProcess=_ExitProcess@4\n' > kernel32.def
  "$cvxlink" -TP -DefToImportLib:kernel32.dll -lkernel32.lib kernel32.def > /dev/null || fail "kernel32.lib"
}
