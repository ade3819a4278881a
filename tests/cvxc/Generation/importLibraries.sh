# Import libraries that a program compiled by the run scripts links against, made in the current
# folder: cvxkern.lib, cvxrun.lib and kernel32.lib from the loader's lists of what the kernel, the
# run time and its kernel32 services export. Sourced by the run scripts, which set $emulator,
# $cvxexec and $cvxlink and define fail.
makeImportLibraries() {
  local library
  for library in cvxkern cvxrun kernel32; do
    "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
    "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null || fail "import library $library"
  done
}
