# The runs of one program are made from one start of the loader (cvxexec --each), yet each must see
# the program as a loader of its own would: a counter in .data that every call increments reads 1
# in each run, also after a run that ended with an error exit or a bad command line.
        .intel_syntax noprefix
        .data
counter: .long 0
        .text
        .globl _bump
_bump:
        inc dword ptr [counter]
        mov eax, dword ptr [counter]
        ret
        .globl _bumpAndFail
_bumpAndFail:
        inc dword ptr [counter]
        push 9
        call "?CVX_ErrorExit@Kernel@CVX@@YGXI@Z"
        ret

# run: _bump:cdecl
# out: 1
# run: _bumpAndFail:cdecl
# exit: 9
# err: r009
# run: _bump:cdecl
# out: 1
# run: _bump:sideways
# exit: 2
# err: CONV is stdcall, cdecl, cframe or ravave
# run: _bump:cdecl
# out: 1
