#!/usr/bin/env bash
# Linked programs under the emulator: the libraries' import libraries are written by cvxlink from
# the definition files that cvxexec prints; programs made of the start-up object, an assembled
# goal and dictionaries are linked by cvxlink (and by binutils' ld) and run by cvxexec. Each case
# checks the exit code and the exact standard error.
# usage: runLinkedImages.sh CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR
set -u
cvxlink=$1 cvxexec=$2 emulator=$3 startup=$4 work=$5
as=i686-w64-mingw32-as ld=i686-w64-mingw32-ld
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Import libraries from the export tables.
for library in cvxkern cvxrun; do
  "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def || fail "import library $library"
done
printf 'EXPORTS\n  ExitProcess=_ExitProcess@4\n' > kernel32.def
"$cvxlink" -TP -DefToImportLib:kernel32.dll -lkernel32.lib kernel32.def || fail "kernel32.lib"
printf 'EXPORTS\n  MessageBeep=_MessageBeep@4\n' > user32.def
"$cvxlink" -TP -DefToImportLib:user32.dll -luser32.lib user32.def || fail "user32.lib"
printf 'LIBRARY cvxkern\nEXPORTS\n  _notThere@0\n  _norThis@0\n' > fake.def
"$cvxlink" -TP -DefToImportLib:cvxkern.dll -lfake.lib fake.def || fail "fake.lib"

cat > dict.s <<'S'
  .section CVXini$A,"dr"
  .globl _CVXStartOfClassDescriptors
_CVXStartOfClassDescriptors: .long 8
  .section CVXini$E,"dr"
  .long 0, 0xFFFFFFFE
  .section CVXsym$A,"dr"
  .globl _CVXStartOfSymbols
_CVXStartOfSymbols: .long 8
  .section CVXsym$E,"dr"
  .long 0, 0xFFFFFFFE
  .section .rdata,"dr"
  .globl _CVXStartOfDictionary
_CVXStartOfDictionary: .long 1, _CVXStartOfClassDescriptors, 2, _CVXStartOfSymbols, 0xFFFFFFFE
S
$as dict.s -o dict.obj || fail "dict.obj"

goal() { # name, body
  printf '  .text\n  .globl _RAVAVE_Goal\n_RAVAVE_Goal:\n%s\n  xorl %%eax, %%eax\n  ret\n' "$2" > "$1.s"
  $as "$1.s" -o "$1.obj" || fail "assembling $1"
}
goal seven '  pushl $7
  call "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"'
# abs(-20) through the run time's slot, set through the kernel's stub, read back through the
# kernel's slot, plus 3.
goal computed '  pushl $-20
  call *"__imp_?abs_ii@RunTime@CVX@@YGHH@Z"
  pushl %eax
  call "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"
  call *"__imp_?GetExitCode@Kernel@CVX@@YGIXZ"
  addl $3, %eax
  pushl %eax
  call "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"'
goal beep '  pushl $0
  call _MessageBeep@4'
goal unknown '  call _notThere@0
  call _norThis@0'
printf 'IMPORTS\n  _byNumber=cvxkern.17\n' > ordinal.def
goal ordinal '  call _byNumber'

libraries="cvxkern.lib cvxrun.lib kernel32.lib"
link() { # image, extra options and objects
  local image=$1; shift
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O$image "$startup" dict.obj "$@" || fail "linking $image"
}
link seven.exe seven.obj $libraries
link computed.exe computed.obj $libraries
link moved.exe -b0x10000 computed.obj $libraries
link beep.exe beep.obj user32.lib $libraries
link unknown.exe unknown.obj fake.lib $libraries
link ordinal.exe ordinal.def ordinal.obj $libraries
"$cvxlink" -TPD -Olibrary.exe "$startup" dict.obj seven.obj $libraries || fail "linking library.exe"
$ld -nostdlib -e _CVXStartUp@0 -o byld.exe "$startup" dict.obj computed.obj $libraries || fail "ld"
head -c 500 seven.exe > truncated.exe
printf 'MZ' > tiny.exe

expect() { # image, exit code, standard error
  local out err code
  out=$("$emulator" "$cvxexec" "$1" 2> err.txt)
  code=$?
  err=$(cat err.txt)
  [ "$code" = "$2" ] || fail "$1: exit code $code, expected $2 ($err)"
  [ "$err" = "$3" ] || fail "$1: standard error '$err', expected '$3'"
  [ -z "$out" ] || fail "$1: output '$out'"
}
expect seven.exe 7 ""
expect computed.exe 23 ""
expect moved.exe 23 ""
expect byld.exe 23 ""
expect beep.exe 125 "cvxexec: beep.exe: imports that cannot be bound: user32.dll!MessageBeep"
expect unknown.exe 125 "cvxexec: unknown.exe: imports that cannot be bound: cvxkern.dll!_norThis@0 cvxkern.dll!_notThere@0"
expect ordinal.exe 125 "cvxexec: ordinal.exe: imports that cannot be bound: cvxkern.dll!#17"
expect library.exe 125 "cvxexec: library.exe: a DLL cannot be run"
expect truncated.exe 125 "cvxexec: truncated.exe: the headers do not fit"
expect tiny.exe 125 "cvxexec: tiny.exe: not an executable image"
expect missing.exe 125 "cvxexec: missing.exe: cannot be read"

[ $failures = 0 ] && echo "all linked images ran as expected"
exit $failures
