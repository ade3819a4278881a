// Assembly entries of the structured-exception stand-in: RaiseException (captures the caller's
// context and hands it to the dispatcher), the resume of a context kept in the thread block, and
// the guarded call that accepts every exception (a registration record on the machine stack).
        .intel_syntax noprefix
        .text

// Offsets of the processor context (see structuredExceptions.h) and of the thread block.
#define CTX_SEGGS 0x8C
#define CTX_EDI 0x9C
#define CTX_ESI 0xA0
#define CTX_EBX 0xA4
#define CTX_EDX 0xA8
#define CTX_ECX 0xAC
#define CTX_EAX 0xB0
#define CTX_EBP 0xB4
#define CTX_EIP 0xB8
#define CTX_EFLAGS 0xC0
#define CTX_ESP 0xC4
#define CTX_SIZE 716
#define TIB_RESUME 0x40
#define TIB_BACKTRACK 0x14

// void __stdcall cvxp_RaiseException(code, flags, count, parameters); cvxp_raiseExceptionHere is the
// same entry under a name that stays inside the linked library, for assembly that jumps to it.
        .globl cvxp_RaiseException
        .type cvxp_RaiseException, @function
        .globl cvxp_raiseExceptionHere
        .hidden cvxp_raiseExceptionHere
        .type cvxp_raiseExceptionHere, @function
cvxp_RaiseException:
cvxp_raiseExceptionHere:
        push ebp
        mov ebp, esp
        sub esp, 720
        mov [esp + CTX_EAX], eax
        mov [esp + CTX_ECX], ecx
        mov [esp + CTX_EDX], edx
        mov [esp + CTX_EBX], ebx
        mov [esp + CTX_ESI], esi
        mov [esp + CTX_EDI], edi
        mov eax, [ebp]
        mov [esp + CTX_EBP], eax
        mov eax, [ebp + 4]
        mov [esp + CTX_EIP], eax
        lea eax, [ebp + 24]
        mov [esp + CTX_ESP], eax
        pushfd
        pop eax
        mov [esp + CTX_EFLAGS], eax
        mov eax, esp
        push dword ptr [ebp + 20]
        push dword ptr [ebp + 16]
        push dword ptr [ebp + 12]
        push dword ptr [ebp + 8]
        push eax
        call cvxp_raiseWithContext      // does not return
        ud2
        .size cvxp_RaiseException, . - cvxp_RaiseException

// void cvxp_resumeFromThreadBlock(void): loads the context kept at fs:[TIB_RESUME] and goes on there.
        .globl cvxp_resumeFromThreadBlock
        .hidden cvxp_resumeFromThreadBlock
        .type cvxp_resumeFromThreadBlock, @function
cvxp_resumeFromThreadBlock:
        mov esp, fs:[TIB_RESUME + CTX_ESP]
        push dword ptr fs:[TIB_RESUME + CTX_EIP]
        push dword ptr fs:[TIB_RESUME + CTX_EFLAGS]
        mov eax, fs:[TIB_RESUME + CTX_EAX]
        mov ecx, fs:[TIB_RESUME + CTX_ECX]
        mov edx, fs:[TIB_RESUME + CTX_EDX]
        mov ebx, fs:[TIB_RESUME + CTX_EBX]
        mov esi, fs:[TIB_RESUME + CTX_ESI]
        mov edi, fs:[TIB_RESUME + CTX_EDI]
        mov ebp, fs:[TIB_RESUME + CTX_EBP]
        popfd
        ret
        .size cvxp_resumeFromThreadBlock, . - cvxp_resumeFromThreadBlock

#define TIB_SELF 0x18
#define TIB_AFTER_SIGNAL 0x30
#define TIB_GS_SELECTOR 0x34
#define TIB_TLS_DESCRIPTOR 0x360
#define TIB_TLS_BASE (TIB_TLS_DESCRIPTOR + 4)

// Writes the thread's own descriptor back into the shared table (set_thread_area), reloads %gs,
// and checks two words of the thread's control block through it; on a mismatch starts again at
// `again`. Uses eax and ebx.
.macro WRITE_BACK_THREAD_SEGMENT again
        mov eax, 243                    // set_thread_area
        mov ebx, fs:[TIB_SELF]
        add ebx, TIB_TLS_DESCRIPTOR
        int 0x80
        mov gs, fs:[TIB_GS_SELECTOR]
        mov eax, gs:[0]
        cmp eax, fs:[TIB_TLS_BASE]
        jne \again
        mov eax, gs:[8]
        cmp eax, fs:[TIB_TLS_BASE]
        jne \again
.endm

// cvxp_afterSignal: the first code after a signal handler of this system returned. Writes the
// thread's %gs descriptor back (see threadBlock.h), reloads %gs and checks that the segment now
// starts with the thread's own control block (its first and third words point to it): another
// thread may have written the shared descriptor between the two, or be half-way through writing
// it, so it tries again until the check holds. A half-written descriptor can give a base in
// unmapped memory, so the check's loads may fault; the fault handler then resumes at the repair
// (see resumeSegmentCheck in structuredExceptions.cpp). Then it goes on at the address the handler
// chose; every register and flag is kept. A signal that interrupts this code from the repair on
// re-enters at the label matching what is still on the stack.
        .globl cvxp_afterSignal
        .hidden cvxp_afterSignal
        .type cvxp_afterSignal, @function
cvxp_afterSignal:
        push dword ptr fs:[TIB_AFTER_SIGNAL]
        .globl cvxp_afterSignalWithTarget
        .hidden cvxp_afterSignalWithTarget
cvxp_afterSignalWithTarget:             // stack: target
        pushfd
        .globl cvxp_afterSignalWithFlags
        .hidden cvxp_afterSignalWithFlags
cvxp_afterSignalWithFlags:              // stack: flags, target
        push eax
        .globl cvxp_afterSignalWithEax
        .hidden cvxp_afterSignalWithEax
cvxp_afterSignalWithEax:                // stack: eax, flags, target
        push ebx
        .globl cvxp_afterSignalRepair
        .hidden cvxp_afterSignalRepair
cvxp_afterSignalRepair:                 // stack: ebx, eax, flags, target
        WRITE_BACK_THREAD_SEGMENT cvxp_afterSignalRepair
        pop ebx
        .globl cvxp_afterSignalPopEax
        .hidden cvxp_afterSignalPopEax
cvxp_afterSignalPopEax:
        pop eax
        .globl cvxp_afterSignalPopFlags
        .hidden cvxp_afterSignalPopFlags
cvxp_afterSignalPopFlags:
        popfd
        .globl cvxp_afterSignalReturn
        .hidden cvxp_afterSignalReturn
cvxp_afterSignalReturn:
        ret
        .size cvxp_afterSignal, . - cvxp_afterSignal

// void cvxp_repairThreadSegment(void): the same repair, called by a handler on entry (the thread
// may have been interrupted before cvxp_afterSignal had repaired %gs). Its check may fault in the
// same way and is then resumed at cvxp_repairThreadSegmentRetry.
        .globl cvxp_repairThreadSegment
        .hidden cvxp_repairThreadSegment
        .type cvxp_repairThreadSegment, @function
cvxp_repairThreadSegment:
        push ebx
        .globl cvxp_repairThreadSegmentRetry
        .hidden cvxp_repairThreadSegmentRetry
cvxp_repairThreadSegmentRetry:
        WRITE_BACK_THREAD_SEGMENT cvxp_repairThreadSegmentRetry
        .globl cvxp_repairThreadSegmentDone
        .hidden cvxp_repairThreadSegmentDone
cvxp_repairThreadSegmentDone:
        pop ebx
        ret
        .size cvxp_repairThreadSegment, . - cvxp_repairThreadSegment

// int cvxp_runGuardedEntry(fn, argument, caught): 0 when fn returned, 1 when an exception arrived.
// Registration record, low address first: next, handler, frame pointer, caught, backtrack head.
        .globl cvxp_runGuardedEntry
        .hidden cvxp_runGuardedEntry
        .type cvxp_runGuardedEntry, @function
cvxp_runGuardedEntry:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push dword ptr fs:[TIB_BACKTRACK]
        push dword ptr [ebp + 16]
        push ebp
        call 1f
1:      pop eax
        lea eax, [eax + guardHandlerThunk - 1b]
        push eax
        mov eax, fs:[0]
        push eax
        mov fs:[0], esp
        push dword ptr [ebp + 12]
        call [ebp + 8]
        add esp, 4
        xor eax, eax
        mov ecx, [esp]
        mov fs:[0], ecx
        mov ecx, [esp + 16]
        mov fs:[TIB_BACKTRACK], ecx
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .globl cvxp_guardLanding
        .hidden cvxp_guardLanding
cvxp_guardLanding:                      // esp = the record, ebp restored by the handler
        mov eax, 1
        mov ecx, [esp]
        mov fs:[0], ecx
        mov ecx, [esp + 16]
        mov fs:[TIB_BACKTRACK], ecx
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size cvxp_runGuardedEntry, . - cvxp_runGuardedEntry

// The handler word of guard records: a local jump to the C++ handler (no relocation in code).
guardHandlerThunk:
        jmp cvxp_guardHandler

        .section .note.GNU-stack,"",@progbits
