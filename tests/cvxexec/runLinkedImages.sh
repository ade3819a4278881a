#!/usr/bin/env bash
# Linked programs under the emulator: the libraries' import libraries are written by cvxlink from
# the definition files that cvxexec prints; programs made of the start-up object, an assembled
# goal and dictionaries are linked by cvxlink (and by binutils' ld) and run by cvxexec. Each case
# checks the exit code and the exact standard error (or, for a fatal report, the lines it must
# hold). A goal from the compiler's object writer comes from vi2obj. The checks fall in three
# sections, each run after the same preparation: "runs" (programs run and refused, the system's
# libraries, the usage), "headers" (images with a damaged header) and "relocations" (damaged base
# relocations and thread-local storage, the fatal report); SECTION "all" (the default) runs all.
# usage: runLinkedImages.sh CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT VI2OBJ WORK_DIR [SECTION]
set -u
cvxlink=$1 cvxexec=$2 emulator=$3 startup=$4 vi2obj=$5 work=$6 section=${7:-all}
case $section in
  all | runs | headers | relocations) ;;
  *) echo "unknown section '$section'"; exit 2 ;;
esac
in_section() { [ "$section" = all ] || [ "$section" = "$1" ]; }
here=$(cd "$(dirname "$0")" && pwd)
as=i686-w64-mingw32-as ld=i686-w64-mingw32-ld
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Import libraries from the export tables.
for library in cvxkern cvxrun kernel32; do
  "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
  "$cvxlink" -TP -DefToImportLib:$library.dll -l$library.lib $library.def || fail "import library $library"
done
printf 'EXPORTS\n  MessageBeep=_MessageBeep@4\n' > user32.def
"$cvxlink" -TP -DefToImportLib:user32.dll -luser32.lib user32.def || fail "user32.lib"
# The libraries' DLL names match in any case.
printf 'EXPORTS\n  ?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\n' > upper.def
"$cvxlink" -TP -DefToImportLib:CVXKERN.DLL -lupper.lib upper.def || fail "upper.lib"
"$cvxlink" -TP -DefToImportLib:KERNEL32.DLL -lkernelUpper.lib kernel32.def || fail "kernelUpper.lib"
printf 'LIBRARY cvxkern\nEXPORTS\n  _notThere@0\n  _norThis@0\n' > fake.def
"$cvxlink" -TP -DefToImportLib:cvxkern.dll -lfake.lib fake.def || fail "fake.lib"

$as "$here/emptyDictionaries.s" -o dict.obj || fail "dict.obj"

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

# Thread-local storage: the template (5, 7) is copied into the thread's block, reached through
# fs:[0x2C] and the index variable (which the loader sets to 0); the callback, called with
# (base, 1, 0) before the entry, adds 10 x reason to the first word: 15 + 7.
tlsBlock='  movl %fs:0x2C, %ecx
  movl __TLS_index, %edx
  movl (%ecx,%edx,4), %ecx'
goal threadLocal "$tlsBlock
  movl _first(%ecx), %eax
  addl _second(%ecx), %eax
  pushl %eax
  call \"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\"
  .section TLS\$B,\"dw\"
_first: .long 5
_second: .long 7
  .data
  .globl __TLS_index
__TLS_index: .long 0x55
  .section _TLSCBA,\"dr\"
  .long _onAttach, 0
  .text
_onAttach:
  cmpl \$0, 12(%esp)
  jne 1f
  $tlsBlock
  movl 8(%esp), %eax
  imull \$10, %eax
  addl %eax, _first(%ecx)
1:
  ret \$12"

# Thread-local storage of a started thread: the main thread writes 100 to its copy of _value and
# starts a thread, which finds its own copy (the template's 5 plus 10 x reason 2 from its attach
# callback) and writes 200 there; each then reads its own copy again after the other wrote, in
# lock step (spinning on plain flags). The callbacks record their reasons in order (1 for the
# process, 2 and 3 on the thread); the one for 3 still sees the thread's copy. The thread's exit
# code, the wait and the handle's close (once) come back as the system gives them. The exit code
# is 0 when every check holds, else 64 + the number of the first that failed.
threadCheck() { # bit, expected, operand
  printf '  cmpl $%s, %s\n  setne %%al\n  movzbl %%al, %%eax\n  shll $%s, %%eax\n  orl %%eax, %%ebx\n' "$2" "$3" "$1"
}
goal threads "  pushl %ebx
$tlsBlock
  movl \$100, _value(%ecx)
  pushl \$_threadId
  pushl \$0
  pushl \$0
  pushl \$_worker
  pushl \$0
  pushl \$0
  call _CreateThread@24
  movl %eax, _handle
1:pause
  cmpl \$0, _threadWrote
  je 1b
$tlsBlock
  movl _value(%ecx), %eax
  movl %eax, _mainSaw
  movl \$101, _value(%ecx)
  movl \$1, _mainWrote
  pushl \$-1
  pushl _handle
  call _WaitForSingleObject@8
  movl %eax, _waitResult
  pushl \$_exitCode
  pushl _handle
  call _GetExitCodeThread@8
  pushl _handle
  call _CloseHandle@4
  movl %eax, _closed
  pushl _handle
  call _CloseHandle@4
  movl %eax, _closedAgain
  pushl \$0
  pushl _handle
  call _WaitForSingleObject@8
  movl %eax, _waitClosed
$tlsBlock
  movl _value(%ecx), %edx
  xorl %ebx, %ebx
  cmpl \$101, %edx
  setne %bl
$(threadCheck 1 100 _mainSaw)
$(threadCheck 2 25 _threadFirst)
$(threadCheck 3 200 _threadSaw)
$(threadCheck 4 0x77 _exitCode)
$(threadCheck 5 0 _waitResult)
$(threadCheck 6 3 _reasonCount)
$(threadCheck 7 1 _reasons)
$(threadCheck 8 2 _reasons+4)
$(threadCheck 9 3 _reasons+8)
$(threadCheck 10 200 _atExit)
$(threadCheck 11 1 _closed)
$(threadCheck 12 0 _closedAgain)
$(threadCheck 13 -1 _waitClosed)
  cmpl \$0, _threadId
  sete %al
  movzbl %al, %eax
  shll \$14, %eax
  orl %eax, %ebx
  testl %ebx, %ebx
  jz 8f
  bsfl %ebx, %ebx
  addl \$64, %ebx
8:pushl %ebx
  call \"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\"
  popl %ebx
  jmp 9f
_worker:
$tlsBlock
  movl _value(%ecx), %eax
  movl %eax, _threadFirst
  movl \$200, _value(%ecx)
  movl \$1, _threadWrote
1:pause
  cmpl \$0, _mainWrote
  je 1b
$tlsBlock
  movl _value(%ecx), %eax
  movl %eax, _threadSaw
  movl \$0x77, %eax
  ret \$4
_onThreadEvent:
  movl 8(%esp), %eax
  movl \$1, %edx
  lock xaddl %edx, _reasonCount
  cmpl \$4, %edx
  jae 2f
  movl %eax, _reasons(,%edx,4)
2:cmpl \$3, %eax
  je 3f
$tlsBlock
  imull \$10, %eax
  addl %eax, _value(%ecx)
  ret \$12
3:
$tlsBlock
  movl _value(%ecx), %eax
  movl %eax, _atExit
  ret \$12
  .section TLS\$B,\"dw\"
_value: .long 5
  .data
  .globl __TLS_index
__TLS_index: .long 0x55
_handle: .long 0
_threadId: .long 0
_threadWrote: .long 0
_mainWrote: .long 0
_mainSaw: .long 0
_threadFirst: .long 0
_threadSaw: .long 0
_atExit: .long 0
_exitCode: .long 0
_waitResult: .long 0
_waitClosed: .long 0
_closed: .long 0
_closedAgain: .long 0
_reasonCount: .long 0
_reasons: .long 0, 0, 0, 0
  .section _TLSCBA,\"dr\"
  .long _onThreadEvent, 0
  .text
9:"

# A thread-attach callback (reason 2) that allocates and collects runs on a thread the collector
# already knows: the block it allocated is intact after the collection. Exit 0 when it ran and
# found its block intact, 3 when it did not run to its end.
goal threadAllocates "  pushl \$_threadId
  pushl \$0
  pushl \$0
  pushl \$_worker
  pushl \$0
  pushl \$0
  call _CreateThread@24
  pushl \$-1
  pushl %eax
  call _WaitForSingleObject@8
  pushl _state
  call \"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\"
  jmp 9f
_worker:
  xorl %eax, %eax
  ret \$4
_onThreadEvent:
  cmpl \$2, 8(%esp)
  jne 1f
  pushl \$16
  call \"?AllocHeap@Kernel@CVX@@YGPAEI@Z\"
  movl \$0x5EED1234, (%eax)
  movl %eax, _block
  xorl %eax, %eax
  call \"?GarbageCollector@Kernel@CVX@@YGXXZ\"
  movl _block, %eax
  cmpl \$0x5EED1234, (%eax)
  jne 1f
  movl \$0, _state
1:ret \$12
  .section TLS\$B,\"dw\"
_unused: .long 5
  .data
  .globl __TLS_index
__TLS_index: .long 0x55
_threadId: .long 0
_block: .long 0
_state: .long 3
  .section _TLSCBA,\"dr\"
  .long _onThreadEvent, 0
  .text
9:"

# A block referenced only from .gcroot keeps its contents through a collection and 10 MB of
# allocation of blocks of its size (a collected block would be handed out again, cleared); exit 0
# when it is intact, 2 when not. The same pointer in .data is no root: the block is lost.
keptBlock() { # name, section of the pointer
  goal "$1" "  pushl %ebx
  pushl \$16
  call \"?AllocHeap@Kernel@CVX@@YGPAEI@Z\"
  movl \$0x5EED1234, (%eax)
  movl %eax, _kept
  xorl %eax, %eax
  call \"?GarbageCollector@Kernel@CVX@@YGXXZ\"
  movl \$655360, %ebx
1:pushl \$16
  call \"?AllocHeap@Kernel@CVX@@YGPAEI@Z\"
  movl \$0xFFFFFFFF, (%eax)
  decl %ebx
  jnz 1b
  xorl %eax, %eax
  call \"?GarbageCollector@Kernel@CVX@@YGXXZ\"
  movl _kept, %eax
  xorl %ecx, %ecx
  cmpl \$0x5EED1234, (%eax)
  setne %cl
  addl %ecx, %ecx
  pushl %ecx
  call \"?SetApplicationExitCode@Kernel@CVX@@YGXI@Z\"
  popl %ebx
  .section $2
_kept: .long 0
  .text"
}
keptBlock rooted '.gcroot,"dw"'
keptBlock unrooted '.data'

# At the heap limit (the collector's GC_MAXIMUM_HEAP_SIZE) a program that keeps every block it
# allocates, each holding the one before, ends with error 206 on every allocation path: small
# blocks from the thread's free lists, larger and uncollectable ones from the collector.
heapLimitCases=("smallBlocks ?AllocHeap@Kernel@CVX@@YGPAEI@Z 16"
                "listCells ?MEM_alloc_listElement@Kernel@CVX@@YGPBU?\$__list_struct@E@@XZ 0"
                "pageBlocks ?AllocHeap@Kernel@CVX@@YGPAEI@Z 4096"
                "largeBlocks ?AllocHeap@Kernel@CVX@@YGPAEI@Z 300000"
                "uncollectable ?AllocUncollectableHeap@Kernel@CVX@@YGPAEI@Z 4096")
for row in "${heapLimitCases[@]}"; do
  read -r name routine size <<< "$row"
  argument=$([ "$size" = 0 ] || echo "pushl \$$size")
  goal "$name" "  pushl %esi
  xorl %esi, %esi
1:$argument
  call \"$routine\"
  movl %esi, 4(%eax)
  movl %eax, %esi
  jmp 1b"
done

# A goal of the compiler's object writer that divides by zero on line 12 of divide.cvx.
cat > divide.vi <<'VI'
options linenumbers
variable %zero stack -4
predicate @_RAVAVE_Goal fp yes file "divide.cvx"
  predentry false 4 false #10
  constant int32:0 #11
  transferparameter int32 -4 #11
  constant int32:1 #12
  variable int32 %zero #12
  operation intdiv int32 false #12
  mkreturnval int32 #13
  return false false #13
end
VI
"$vi2obj" divide.vi divide.obj || fail "vi2obj divide.vi"

libraries="cvxkern.lib cvxrun.lib kernel32.lib"
link() { # image, extra options and objects
  local image=$1; shift
  "$cvxlink" -TP -SCUI -E_CVXStartUp@0 -O$image "$startup" dict.obj "$@" || fail "linking $image"
}
link seven.exe seven.obj $libraries
link computed.exe computed.obj $libraries
link upper.exe seven.obj upper.lib kernelUpper.lib $libraries
link moved.exe -b0x10000 computed.obj $libraries
link beep.exe beep.obj user32.lib $libraries
link unknown.exe unknown.obj fake.lib $libraries
link ordinal.exe ordinal.def ordinal.obj $libraries
link threadLocal.exe threadLocal.obj $libraries
link movedThreadLocal.exe -b0x10000 threadLocal.obj $libraries
link threads.exe threads.obj $libraries
link threadAllocates.exe threadAllocates.obj $libraries
link rooted.exe rooted.obj $libraries
for row in "${heapLimitCases[@]}"; do link "${row%% *}.exe" "${row%% *}.obj" $libraries; done
link unrooted.exe unrooted.obj $libraries
link divide.exe -d divide.obj $libraries
mkdir -p plain && link plain/divide.exe divide.obj $libraries
"$cvxlink" -TPD -Olibrary.exe "$startup" dict.obj seven.obj $libraries || fail "linking library.exe"
$ld -nostdlib -e _CVXStartUp@0 -o byld.exe "$startup" dict.obj computed.obj $libraries || fail "ld"
head -c 500 seven.exe > truncated.exe
printf 'MZ' > tiny.exe

expect() { # image, exit code, standard error
  local out err code
  out=$(timeout 60 "$emulator" "$cvxexec" "$1" 2> err.txt)
  code=$?
  err=$(cat err.txt)
  [ "$code" = "$2" ] || fail "$1: exit code $code, expected $2 ($err)"
  [ "$err" = "$3" ] || fail "$1: standard error '$err', expected '$3'"
  [ -z "$out" ] || fail "$1: output '$out'"
}
if in_section runs; then
expect seven.exe 7 ""
expect computed.exe 23 ""
expect upper.exe 7 ""
expect moved.exe 23 ""
expect byld.exe 23 ""
# A DLL that is none of the system's is one of the program's, looked for beside the image.
expect beep.exe 125 "cvxexec: beep.exe: user32.dll: cannot be read (No such file or directory)"
expect unknown.exe 125 "cvxexec: unknown.exe: imports that cannot be bound: cvxkern.dll!_norThis@0 cvxkern.dll!_notThere@0"
expect ordinal.exe 125 "cvxexec: ordinal.exe: imports that cannot be bound: cvxkern.dll!#17"
expect library.exe 125 "cvxexec: library.exe: a DLL cannot be run"
expect truncated.exe 125 "cvxexec: truncated.exe: the headers do not fit"
expect tiny.exe 125 "cvxexec: tiny.exe: not an executable image"
expect missing.exe 125 "cvxexec: missing.exe: cannot be read (No such file or directory)"
mkdir -p folder.exe
expect folder.exe 125 "cvxexec: folder.exe: cannot be read (Is a directory)"
expect threadLocal.exe 22 ""
expect movedThreadLocal.exe 22 ""
expect threads.exe 0 ""
expect threadAllocates.exe 0 ""
expect rooted.exe 0 ""
expect unrooted.exe 2 ""
for row in "${heapLimitCases[@]}"; do
  name=${row%% *}
  GC_MAXIMUM_HEAP_SIZE=8000000 timeout 120 "$emulator" "$cvxexec" $name.exe > /dev/null 2> err.txt
  code=$?
  [ $code = 206 ] && grep -q "^error r206: Heap exhausted" err.txt ||
    fail "$name.exe at the heap limit: exit code $code ($(head -c 300 err.txt))"
done

# The libraries of the system: each prints its definition file, and a program opens only the
# libraries it imports (the emulator's trace of system calls shows the shared objects opened).
for library in cvxchain cvxgui cvxedit cvxdebug cvxrtool; do
  "$emulator" "$cvxexec" --print-def $library > $library.def || fail "--print-def $library"
  [ "$(head -2 $library.def | tr '\n' ' ')" = "LIBRARY $library EXPORTS " ] && [ "$(wc -l < $library.def)" -gt 2 ] ||
    fail "--print-def $library: '$(head -3 $library.def)'"
done
"$cvxlink" -TP -DefToImportLib:cvxgui.dll -lcvxgui.lib cvxgui.def > /dev/null || fail "cvxgui.lib"
goal usesGui "  movl \"__imp_$(sed -n 3p cvxgui.def | tr -d ' ')\", %eax"
link usesGui.exe usesGui.obj cvxgui.lib $libraries
expect usesGui.exe 0 ""
# cvxexec runs an image that imports only the kernel, the run time and kernel32 itself, opening no
# shared object; it hands any other to cvxexec-full, which opens what the image imports.
opened() { # loader image
  "$emulator" -strace "$1" "$2" 2>&1 > /dev/null | grep -o 'libcvx[a-z]*\.so\|"[^"]*/cvxexec-full"' | sort -u | tr '\n' ' '
}
full=$(dirname "$cvxexec")/cvxexec-full
[ "$(opened "$cvxexec" seven.exe)" = "" ] || fail "seven.exe opens $(opened "$cvxexec" seven.exe)"
[ "$(opened "$cvxexec" usesGui.exe)" = "\"$full\" " ] ||
  fail "cvxexec usesGui.exe: $(opened "$cvxexec" usesGui.exe)"
[ "$(opened "$full" seven.exe)" = "libcvxkern.so libcvxrun.so " ] || fail "seven.exe opens $(opened "$full" seven.exe)"
[ "$(opened "$full" usesGui.exe)" = "libcvxgui.so libcvxkern.so libcvxrun.so " ] ||
  fail "usesGui.exe opens $(opened "$full" usesGui.exe)"

fi

# Damaged images: one field of a good image changed each, refused with the loader's text. Offsets
# are those of our images: PE header at 0x90, optional header at 168, directories at 264, section
# table at 392.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
put() { # file, offset, value, width in bytes
  local bytes='' i
  for ((i = 0; i < $4; i++)); do bytes+=$(printf '\\%03o' $(($3 >> (8 * i) & 255))); done
  printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
fileOffset() { # image, RVA: the file offset of the byte at that RVA
  local i at address raw size
  for ((i = 0; i < $(od -An -tu2 -j 150 -N2 "$1"); i++)); do
    at=$((392 + 40 * i)) address=$(u32 "$1" $((at + 12))) size=$(u32 "$1" $((at + 16)))
    raw=$(u32 "$1" $((at + 20)))
    if (($2 >= address && $2 < address + size)); then echo $(($2 - address + raw)); return; fi
  done
  echo "no section holds RVA $2" >&2
}
damage() { # name, source image, expected text, then one or more "offset value width" triples
  local name=$1 source=$2 text=$3
  shift 3
  cp "$source" "$name.exe"
  while (($# >= 3)); do put "$name.exe" "$1" "$2" "$3"; shift 3; done
  expect "$name.exe" 125 "cvxexec: $name.exe: $text"
}
imageSize=$(u32 seven.exe 224) fileSize=$(stat -c %s seven.exe)
importRva=$(u32 seven.exe 272) addressTable=$(u32 seven.exe $(($(fileOffset seven.exe $(u32 seven.exe 272)) + 16)))
if in_section headers; then
damage machine seven.exe "not an i386 image" 148 0x8664 2
damage signature seven.exe "not a PE image" 144 0x4551 4
damage headerOffset seven.exe "not a PE image" 60 $((fileSize - 23)) 4
damage optionalSize seven.exe "the optional header is not that of a 32-bit image" 164 95 2
damage magic seven.exe "the optional header is not that of a 32-bit image" 168 0x20B 2
damage noImageSize seven.exe "the size of image is out of range" 224 0 4
damage hugeImage seven.exe "the size of image is out of range" 224 0x10000001 4
damage headerSize seven.exe "the headers do not fit" 228 $((imageSize + 1)) 4
# Headers larger than the image though inside the file (extended with zeros).
cp seven.exe longFile.exe && head -c "$imageSize" /dev/zero >> longFile.exe
damage headersPastImage longFile.exe "the headers do not fit" 228 $((imageSize + 1)) 4
damage directoryCount seven.exe "the data directories do not fit" 260 17 4
damage directoriesPastHeader seven.exe "the data directories do not fit" 164 216 2
damage entry seven.exe "the entry point lies outside the image" 184 "$imageSize" 4
damage sectionCount seven.exe "the section table is truncated" 150 0xFFFF 2
damage sectionSize seven.exe "a section lies outside the size of image" 400 $((imageSize - 0x1000 + 1)) 4
damage sectionRawSize seven.exe "a section lies outside the size of image" 408 $((imageSize - 0x1000 + 1)) 4
damage sectionData seven.exe "a section's data lies outside the file" 412 $((fileSize - $(u32 seven.exe 408) + 1)) 4
# Sections out of place: the alignment (at 200), the first section's address (at 404) and the
# second's (at 444) moved so that a section sits off the alignment, on the headers, on the section
# before it, or before it.
alignment=$(u32 seven.exe 200) firstSection=$(u32 seven.exe 404) secondSection=$(u32 seven.exe 444)
damage sectionAlignment seven.exe "the section alignment is not a power of two" 200 $((alignment * 3)) 4
damage noSectionAlignment seven.exe "the section alignment is not a power of two" 200 0 4
damage sectionMisaligned seven.exe "a section is not at the section alignment" 404 $((firstSection + 16)) 4
damage sectionOnHeaders seven.exe "a section overlaps the headers" 404 0 4
damage sectionsOverlap seven.exe "a section overlaps the one before it" 444 "$firstSection" 4
damage sectionsSwapped seven.exe "a section overlaps the one before it" 404 "$secondSection" 4 444 "$firstSection" 4
damage directory seven.exe "a data directory lies outside the image" 272 $((imageSize - 8)) 4 276 9 4
damage importDirectory seven.exe "the import directory lies outside the image" 272 $((imageSize - 8)) 4 276 8 4
damage importedName seven.exe "an imported name lies outside the image" $(fileOffset seven.exe "$addressTable") \
  $((imageSize - 2)) 4
damage addressTable seven.exe "an import address table lies outside the image" \
  $(($(fileOffset seven.exe "$importRva") + 16)) $((imageSize - 3)) 4
fi

if in_section relocations; then
# Base relocations of an image that must move.
relocations=$(fileOffset moved.exe $(u32 moved.exe 304))
damage noRelocations moved.exe "the image cannot be moved: it has no base relocations" 308 0 4
damage blockTooSmall moved.exe "a relocation block has a bad size" $((relocations + 4)) 6 4
damage blockEmpty moved.exe "a relocation block has a bad size" $((relocations + 4)) 0 4
damage blockOdd moved.exe "a relocation block has a bad size" $((relocations + 4)) 9 4 308 9 4
damage blockPastEnd moved.exe "a relocation block has a bad size" $((relocations + 4)) $(($(u32 moved.exe 308) + 2)) 4
damage relocationType moved.exe "a base relocation has an unsupported type" $((relocations + 8)) 0x5000 2
damage relocationPage moved.exe "a base relocation lies outside the image" "$relocations" 0xFFFFF000 4 \
  $((relocations + 8)) 0x3FFD 2
# A page near the top of the address space must not wrap around into the image's first page.
damage relocationWraps moved.exe "a base relocation lies outside the image" "$relocations" 0xFFFFFFFF 4 \
  $((relocations + 8)) 0x3100 2
# Thread-local storage.
tls=$(fileOffset threadLocal.exe $(u32 threadLocal.exe 336))
tlsBase=$(u32 threadLocal.exe 196) tlsImageSize=$(u32 threadLocal.exe 224)
damage tlsDirectory threadLocal.exe "the thread-local storage directory is too small" 340 20 4
damage tlsTemplate threadLocal.exe "the thread-local storage's template lies outside the image" "$tls" 0 4
damage tlsTemplateOrder threadLocal.exe "the thread-local storage's template ends before it starts" $((tls + 4)) \
  $(($(u32 threadLocal.exe "$tls") - 1)) 4
damage tlsTemplateEnd threadLocal.exe "the thread-local storage's template lies outside the image" \
  $((tls + 4)) $((tlsBase + tlsImageSize + 1)) 4
damage tlsIndex threadLocal.exe "the thread-local storage's index variable lies outside the image" \
  $((tls + 8)) $((tlsBase + tlsImageSize - 3)) 4
damage tlsZeroFill threadLocal.exe "the thread-local storage's zero fill is too large" $((tls + 16)) 0x10000001 4
damage tlsCallback threadLocal.exe "the thread-local storage's callback lies outside the image" \
  $(fileOffset threadLocal.exe $(($(u32 threadLocal.exe $((tls + 12))) - tlsBase))) 16 4

# The fatal report names the image and, with debug information, the source line.
report() { # image, exit code, lines standard error must hold, lines it must not
  local code
  "$emulator" "$cvxexec" "$1" > /dev/null 2> err.txt
  code=$?
  tr -d '\r' < err.txt > report.txt
  [ "$code" = "$2" ] || fail "$1: exit code $code, expected $2 ($(cat report.txt))"
  while IFS= read -r line; do
    [ -z "$line" ] || grep -qxF -- "$line" report.txt || fail "$1: no line '$line' in '$(cat report.txt)'"
  done <<< "$3"
  while IFS= read -r line; do
    [ -z "$line" ] || ! grep -qF -- "$line" report.txt || fail "$1: '$line' in '$(cat report.txt)'"
  done <<< "$4"
}
report divide.exe 1 "Exception in module: divide.exe
divide.cvx(12) : error r001: Exception C0000094: Integral divide by zero" ""
report plain/divide.exe 1 "Exception in module: divide.exe
error r001: Exception C0000094: Integral divide by zero" "divide.cvx"

fi

if in_section runs; then
# The loader's usage: --help lists every form on the standard output and exits 0; no arguments
# give the same list on the standard error and exit 2.
"$emulator" "$cvxexec" --help > help.txt 2> help.err
code=$?
[ "$code" = 0 ] && [ ! -s help.err ] || fail "--help: exit $code, standard error '$(cat help.err)'"
for form in "cvxexec IMAGE.exe [ARGUMENT...]" "cvxexec --object A.obj [--object B.obj...] --call NAME:CONV [ARG...]" \
            "cvxexec --print-def LIBRARY" "cvxexec --help"; do
  grep -qF -- "$form" help.txt || fail "--help does not list '$form'"
done
"$emulator" "$cvxexec" > bare.txt 2> bare.err
code=$?
[ "$code" = 2 ] && [ ! -s bare.txt ] && cmp -s bare.err help.txt || fail "no arguments: exit $code, not the usage on the standard error"

fi

[ $failures = 0 ] && echo "all linked images ran as expected"
exit $failures
