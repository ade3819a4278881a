#!/usr/bin/env bash
# The program's own DLLs under the emulator. A compiled program calls a predicate of its compiled
# DLL through the DLL's import library and another through the run time's LoadProcAddress, with
# the DLL at its own base and moved. Assembled DLLs show the entry's reasons in order (process
# attach, thread attach and detach for a started thread, process detach at the end or at
# FreeLibrary) and LoadLibraryW, GetProcAddress and FreeLibrary with their failures. Refusals
# (exit 125, one line naming what is missing): a missing DLL, a missing export, an import cycle,
# damaged export directories.
# usage: runOwnDlls.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR PROGRAM_DIR
set -u
cvxc=$1 cvxlink=$2 cvxexec=$3 emulator=$4 startup=$5 work=$6 programs=$7
here=$(cd "$(dirname "$0")" && pwd)
as=i686-w64-mingw32-as
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for library in cvxkern cvxrun kernel32; do
  "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def > /dev/null || fail "import library $library"
done
libraries="cvxkern.lib cvxrun.lib kernel32.lib"

expect() { # image, exit code, standard error, standard output
  local code
  timeout 120 "$emulator" "$cvxexec" "$1" > out.txt 2> err.txt
  code=$?
  [ "$code" = "$2" ] || fail "$1: exit code $code, expected $2 ($(head -c 300 err.txt))"
  [ "$(cat err.txt)" = "$3" ] || fail "$1: standard error '$(cat err.txt)', expected '$3'"
  [ "$(cat out.txt)" = "${4:-}" ] || fail "$1: standard output '$(cat out.txt)', expected '${4:-}'"
}

# The compiled DLL and its user: 5 x 5 through the import library, 4 x 3 through LoadProcAddress
# (the DLL moved to the program's own base the second time). A DLL without shapePerimeter loads,
# and LoadProcAddress raises the run time's error naming the function and the module.
for program in shapes shapesUser; do
  cp "$programs/$program.cvx" . && "$cvxc" $program.cvx > $program.compile 2>&1 || { fail "cvxc $program"; cat $program.compile; }
done
dll() { # output folder, base option or "", exports
  mkdir -p "$1"
  printf 'LIBRARY shapes\nEXPORTS\n%s\n' "$3" > "$1/shapes.def"
  "$cvxlink" -TPD -E_CVXDllMain@12 $2 -O"$1/shapes.dll" -L"$1/shapes.lib" "$startup" shapes.obj "$1/shapes.def" \
    $libraries > /dev/null || fail "linking $1/shapes.dll"
}
both='  shapeArea
  shapePerimeter'
dll plain "" "$both"
dll moved -b0x400000 "$both"
dll noArea "" "  shapePerimeter"
dll noPerimeter "" "  shapeArea
  shapeEdge=shapePerimeter"
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 -OshapesUser.exe "$startup" shapesUser.obj plain/shapes.lib $libraries > /dev/null ||
  fail "linking shapesUser.exe"
for folder in plain moved noArea noPerimeter; do cp shapesUser.exe $folder/; done
mkdir -p alone && cp shapesUser.exe alone/
expect plain/shapesUser.exe 37 ""
expect moved/shapesUser.exe 37 ""
expect alone/shapesUser.exe 125 "cvxexec: alone/shapesUser.exe: shapes.dll: cannot be read (No such file or directory)"
# Import libraries bind by ordinal: shapeArea is the second.
expect noArea/shapesUser.exe 125 "cvxexec: noArea/shapesUser.exe: imports that cannot be bound: shapes.dll!#2"
timeout 120 "$emulator" "$cvxexec" noPerimeter/shapesUser.exe > out.txt 2> err.txt
[ $? != 0 ] && grep -q "shapePerimeter" err.txt && grep -q "shapes" err.txt ||
  fail "LoadProcAddress of a missing export: '$(cat err.txt)'"

# Assembled DLLs and programs. tally.dll's entry writes its reason as a digit to the standard
# output; it exports twice (2 x its argument).
cat > tally.s <<'S'
  .text
  .globl _DllEntry@12
_DllEntry@12:
  movl 8(%esp), %eax
  addl $'0', %eax
  movb %al, _digit
  pushl $0
  pushl $_written
  pushl $1
  pushl $_digit
  pushl $-11
  call _GetStdHandle@4
  pushl %eax
  call _WriteFile@20
  movl $1, %eax
  ret $12
  .globl _twice@4
_twice@4:
  movl 4(%esp), %eax
  addl %eax, %eax
  ret $4
  .data
_digit: .byte 0
_written: .long 0
S
printf 'LIBRARY tally\nEXPORTS\n  twice=_twice@4\n' > tally.def
goal() { # name, body
  printf '  .text\n  .globl _RAVAVE_Goal\n_RAVAVE_Goal:\n%s\n  xorl %%eax, %%eax\n  ret\n' "$2" > "$1.s"
  $as "$1.s" -o "$1.obj" || fail "assembling $1"
}
setExit='  pushl %eax
  call "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z"'
# A started thread (the entry sees 2 and 3 on it), then twice(21): exit 42, output 1 2 3 0.
goal threads "  pushl \$0
  pushl \$0
  pushl \$0
  pushl \$_worker
  pushl \$0
  pushl \$0
  call _CreateThread@24
  pushl \$-1
  pushl %eax
  call _WaitForSingleObject@8
  pushl \$21
  call twice
$setExit
  jmp 9f
_worker:
  xorl %eax, %eax
  ret \$4
9:"
# LoadLibraryW by a name of another case without extension, twice(4) through GetProcAddress (8);
# then 16 when a missing name gives 0 and error 127, 32 when FreeLibrary succeeds (the entry
# detaches: output 1 0), 64 when a second FreeLibrary fails, 128 when a missing DLL gives 0 and
# error 126: exit 248.
check() { # bit, expected value of %eax
  printf '  cmpl $%s, %%eax\n  sete %%al\n  movzbl %%al, %%eax\n  shll $%s, %%eax\n  orl %%eax, %%ebx\n' "$2" "$1"
}
goal dynamic "  pushl %ebx
  pushl \$_tallyName
  call _LoadLibraryW@4
  movl %eax, _handle
  pushl \$_twiceName
  pushl %eax
  call _GetProcAddress@8
  pushl \$4
  call *%eax
  movl %eax, %ebx
  pushl \$_noName
  pushl _handle
  call _GetProcAddress@8
  movl %eax, _missing
  call _GetLastError@0
  addl _missing, %eax
$(check 4 127)
  pushl _handle
  call _FreeLibrary@4
$(check 5 1)
  pushl _handle
  call _FreeLibrary@4
$(check 6 0)
  pushl \$_absentName
  call _LoadLibraryW@4
  movl %eax, _missing
  call _GetLastError@0
  addl _missing, %eax
$(check 7 126)
  movl %ebx, %eax
$setExit
  popl %ebx
  jmp 9f
  .data
_handle: .long 0
_missing: .long 0
_tallyName: .short 'T', 'A', 'L', 'L', 'Y', 0
_absentName: .short 'a', 'b', 's', 'e', 'n', 't', 0
_twiceName: .asciz \"twice\"
_noName: .asciz \"none\"
  .text
9:"
$as "$here/emptyDictionaries.s" -o dict.obj && $as tally.s -o tally.obj || fail "assembling"
"$cvxlink" -TPD -E_DllEntry@12 -Otally.dll -Ltally.lib tally.obj tally.def kernel32.lib > /dev/null || fail "linking tally.dll"
link() { # image, objects and libraries
  local image=$1; shift
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O$image "$startup" dict.obj "$@" $libraries > /dev/null || fail "linking $image"
}
link threads.exe threads.obj tally.lib
link dynamic.exe dynamic.obj
expect threads.exe 42 "" "1230"
expect dynamic.exe 248 "" "10"

# A DLL that imports a library of the system which cvxexec does not link in (cvxgui), loaded by
# name through LoadLibraryW or through the run time's LoadProcAddress: cvxexec hands the program
# to cvxexec-full before any of its code runs, and twice(21) through the DLL gives exit 42.
"$emulator" "$cvxexec" --print-def cvxgui > cvxgui.def || fail "--print-def cvxgui"
"$cvxlink" -TP -DefToImportLib:cvxgui.dll -lcvxgui.lib cvxgui.def > /dev/null || fail "cvxgui.lib"
cat > guiTally.s <<S
  .text
  .globl _guiEntry@12
_guiEntry@12:
  movl \$1, %eax
  ret \$12
  .globl _guiTwice@4
_guiTwice@4:
  movl "__imp_$(sed -n 3p cvxgui.def | tr -d ' ')", %eax
  movl 4(%esp), %eax
  addl %eax, %eax
  ret \$4
S
printf 'LIBRARY guiTally\nEXPORTS\n  twice=_guiTwice@4\n' > guiTally.def
$as guiTally.s -o guiTally.obj &&
  "$cvxlink" -TPD -E_guiEntry@12 -Oguitally.dll guiTally.obj guiTally.def cvxgui.lib > /dev/null ||
  fail "linking guitally.dll"
byName=$(cat <<'S'
  .data
_guiTallyName: .short 'g', 'u', 'i', 'T', 'a', 'l', 'l', 'y', 0
_twiceName: .asciz "twice"
_procedure: .long 0
  .text
9:
S
)
goal libraryByName "  pushl \$_guiTallyName
  call _LoadLibraryW@4
  pushl \$_twiceName
  pushl %eax
  call _GetProcAddress@8
  pushl \$21
  call *%eax
$setExit
  jmp 9f
$byName"
goal procedureByName "  pushl \$_procedure
  pushl \$_twiceName
  pushl \$_guiTallyName
  call \"?LoadProcAddress@RunTime@CVX@@YGP6GHXZQBGQBDPAP6GHXZ@Z\"
  pushl \$21
  call *%eax
$setExit
  jmp 9f
$byName"
for program in libraryByName procedureByName; do
  link $program.exe $program.obj
  expect $program.exe 42 ""
  "$emulator" -strace "$cvxexec" $program.exe 2>&1 > /dev/null | grep -q 'execve.*cvxexec-full' ||
    fail "$program.exe: cvxexec did not hand it to cvxexec-full"
done

# An import cycle: cycA.dll imports cycB.dll, which imports cycA.dll.
for name in cycA cycB; do
  other=$([ $name = cycA ] && echo cycB || echo cycA)
  printf 'LIBRARY %s\nEXPORTS\n  %s=_%s@0\n' $name $name $name > $name.def
  "$cvxlink" -TP -DefToImportLib:$name.dll -l$name.lib $name.def > /dev/null || fail "$name.lib"
done
for name in cycA cycB; do
  other=$([ $name = cycA ] && echo cycB || echo cycA)
  printf '  .text\n  .globl _%s@0\n_%s@0:\n  call _%s@0\n  ret\n' $name $name $other > $name.s
  $as $name.s -o $name.obj || fail "assembling $name"
  "$cvxlink" -TPD -E_$name@0 -O$name.dll $name.obj $name.def $other.lib > /dev/null || fail "linking $name.dll"
done
goal cycle '  call _cycA@0'
link cycle.exe cycle.obj cycA.lib
expect cycle.exe 125 "cvxexec: cycle.exe: an import cycle: cyca.dll -> cycb.dll -> cyca.dll"

# Damaged export directories of tally.dll, each beside a copy of threads.exe.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
put() { # file, offset, value, width in bytes
  local bytes='' i
  for ((i = 0; i < $4; i++)); do bytes+=$(printf '\\%03o' $(($3 >> (8 * i) & 255))); done
  printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
pe=$(u32 tally.dll 60) optional=$(($(u32 tally.dll 60) + 24))
sections=$(od -An -tu2 -j $((pe + 6)) -N2 tally.dll | tr -d ' ')
table=$((optional + $(od -An -tu2 -j $((pe + 20)) -N2 tally.dll | tr -d ' ')))
fileOffset() { # RVA: the file offset of the byte at that RVA
  local i at address size
  for ((i = 0; i < sections; i++)); do
    at=$((table + 40 * i)) address=$(u32 tally.dll $((at + 12))) size=$(u32 tally.dll $((at + 16)))
    if (($1 >= address && $1 < address + size)); then echo $(($1 - address + $(u32 tally.dll $((at + 20))))); return; fi
  done
}
exportRva=$(u32 tally.dll $((optional + 96)))
exportAt=$(fileOffset $exportRva)
functionsAt=$(fileOffset $(u32 tally.dll $((exportAt + 28))))
damage() { # name, expected text, offset, value, width
  mkdir -p $1 && cp tally.dll threads.exe $1/
  put $1/tally.dll $3 $4 $5
  expect $1/threads.exe 125 "cvxexec: $1/threads.exe: tally.dll: $2"
}
damage smallDirectory "the export directory is smaller than its header" $((optional + 100)) 20 4
damage functionTable "the export address table lies outside the image" $((exportAt + 28)) 0x7FFFFFF0 4
damage nameCount "the export name table lies outside the image" $((exportAt + 24)) 0x40000000 4
damage forwarded "the export #1 is forwarded to another DLL" $functionsAt $exportRva 4
damage outside "the export #1 lies outside the image" $functionsAt 0x7FFFFFF0 4

[ $failures = 0 ] || exit 1
echo "own DLLs: all cases pass"
