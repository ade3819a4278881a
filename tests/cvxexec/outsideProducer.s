# An object from the outside assembler, so that our writer and our loader cannot share a misreading
# of the format: calls to kernel routines by decorated name (REL32), a word of .data read through
# an absolute address (DIR32 to the section, whose field holds the word's offset 4 as addend), and
# an error exit that escapes with its code.
        .intel_syntax noprefix
        .data
before: .long 7
value:  .long 40
        .text
        .globl _pointsPlus40
_pointsPlus40:
        call "?GetBackTrackPoints@Kernel@CVX@@YGIXZ"
        add eax, dword ptr [value]
        ret
        .globl _exitSeven
_exitSeven:
        push 7
        call "?CVX_ErrorExit@Kernel@CVX@@YGXI@Z"
        ret

# run: _pointsPlus40:cdecl
# out: 40
# run: _exitSeven:cdecl
# exit: 7
# err: r007
