// The per-thread chains of backtrack points and trap frames, for generated code and libraries:
// making points and frames, failure, cuts, raising to the innermost trap, the nondeterministic
// return and the resume routine that the trap handler sends a faulting thread to.
// Thread block: fs:[0x00] trap-chain head (0xFFFFFFFF when empty), fs:[0x14] newest backtrack
// point (0 when none), fs:[0x1C] the traphandler address that marks trap frames.
// Records (5 words, lowest address first):
//   backtrack point: previous point, trap head, resume address, fact cursor, saved EBP
//   trap frame:      next record, traphandler, catch address, backtrack head, saved EBP
// A resumed record's code starts with the stack pointer at word 4 and pops EBP first.
        .intel_syntax noprefix
        .text

#define TRAPS fs:[0x00]
#define POINTS fs:[0x14]
#define TRAPMARK fs:[0x1C]

#define ENTRY(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name
// Loads the address of a label of this file into a register, position-independently. The label
// must follow its use: the assembler miscomputes this difference for labels defined earlier.
.macro LOAD_LOCAL reg, label
        call .Lhere\@
.Lhere\@:
        pop \reg
        lea \reg, [\reg + \label - .Lhere\@]
.endm

// Stkb2: EAX = resume address.
ENTRY(cvxk_Stkb2)
        pop ecx
        push ebp
        push 0
        push eax
        push dword ptr TRAPS
        push dword ptr POINTS
        mov POINTS, esp
        jmp ecx
END(cvxk_Stkb2)

// Stkb3: EAX = resume address, EBX = address of the fact cursor.
ENTRY(cvxk_Stkb3)
        pop ecx
        push ebp
        push ebx
        push eax
        push dword ptr TRAPS
        push dword ptr POINTS
        mov POINTS, esp
        jmp ecx
END(cvxk_Stkb3)

// StkTrap: EAX = catch address.
ENTRY(cvxk_StkTrap)
        pop ecx
        push ebp
        push dword ptr POINTS
        push eax
        push dword ptr TRAPMARK
        push dword ptr TRAPS
        mov TRAPS, esp
        jmp ecx
END(cvxk_StkTrap)

// Run_Fail: resumes the newest backtrack point, consuming it.
ENTRY(cvxk_Run_Fail)
        mov eax, POINTS
        test eax, eax
        jz 1f
        mov esp, eax
        pop dword ptr POINTS
        pop dword ptr TRAPS
        pop eax
        add esp, 4
        jmp eax
1:      call cvxk_raiseStackCorrupted
        ud2
END(cvxk_Run_Fail)

// Cut_Ravave: drops every point below the caller's EBP.
ENTRY(cvxk_Cut_Ravave)
        mov eax, POINTS
1:      test eax, eax
        jz 2f
        cmp eax, ebp
        jae 2f
        mov eax, [eax]
        jmp 1b
2:      mov POINTS, eax
        ret
END(cvxk_Cut_Ravave)

// CutBackTrack(mark), cdecl: drops every point below the mark.
ENTRY(cvxk_CutBackTrack)
        mov ecx, [esp + 4]
        mov eax, POINTS
1:      test eax, eax
        jz 2f
        cmp eax, ecx
        jae 2f
        mov eax, [eax]
        jmp 1b
2:      mov POINTS, eax
        ret
END(cvxk_CutBackTrack)

// LocalCut2(mark): drops the points below the mark, restores the trap head from the oldest
// dropped point, and returns with the stack pointer at the mark. A trap frame below the mark goes
// with the stack it lies in: the head moves on to the first frame at or above the mark (a trap
// whose goal left points keeps its frame under them, and the oldest dropped point may name it).
// The frames below the mark are still intact here, as the stack pointer is below them.
ENTRY(cvxk_LocalCut2)
        mov ecx, [esp + 4]
        mov eax, POINTS
        xor edx, edx
1:      test eax, eax
        jz 2f
        cmp eax, ecx
        jae 2f
        mov edx, eax
        mov eax, [eax]
        jmp 1b
2:      mov POINTS, eax
        test edx, edx
        jz 4f
        mov edx, [edx + 4]
        mov TRAPS, edx
4:      mov edx, TRAPS
3:      cmp edx, ecx
        jae 5f
        mov edx, [edx]
        jmp 3b
5:      mov TRAPS, edx
        mov eax, [esp]
        mov esp, ecx
        jmp eax
END(cvxk_LocalCut2)

// RemoveTrap(mark), cdecl: unlinks every record below the mark; the backtrack head comes back
// from the oldest unlinked trap frame. Returns with the stack pointer 4 below the mark, so that
// the caller's removal of the argument leaves it at the mark.
ENTRY(cvxk_RemoveTrap)
        push ebx
        mov ecx, [esp + 8]
        mov eax, TRAPS
        xor edx, edx
        mov ebx, TRAPMARK
1:      cmp eax, ecx
        jae 2f
        cmp [eax + 4], ebx
        jne 4f
        mov edx, eax
4:      mov eax, [eax]
        jmp 1b
2:      mov TRAPS, eax
        test edx, edx
        jz 3f
        mov edx, [edx + 12]
        mov POINTS, edx
3:      pop ebx
        mov eax, [esp]
        lea esp, [ecx - 4]
        jmp eax
END(cvxk_RemoveTrap)

// TrapFail(error), cdecl: resumes the innermost trap frame with EAX = error; other records on
// the way are unlinked. With no trap frame the error leaves as the kernel's exception.
ENTRY(cvxk_TrapFail)
        mov edx, [esp + 4]
        mov eax, TRAPS
        mov ecx, TRAPMARK
1:      cmp eax, -1
        je 3f
        test eax, 3
        jnz 3f
        cmp eax, esp
        jb 3f
        cmp [eax + 4], ecx
        je 2f
        mov eax, [eax]
        jmp 1b
2:      mov ecx, [eax]
        mov TRAPS, ecx
        mov ecx, [eax + 12]
        mov POINTS, ecx
        lea esp, [eax + 16]
        mov ecx, [eax + 8]
        mov eax, edx
        jmp ecx
3:      push edx
        call cvxk_raiseUncaught
        ud2
END(cvxk_TrapFail)

// StackTrap(), cdecl: leaves a trap frame and its return address on the caller's stack and
// returns null; an error that reaches the frame returns again with the error.
ENTRY(cvxk_StackTrap)
        push ebp
        push dword ptr POINTS
        LOAD_LOCAL eax, stackTrapCatch
        push eax
        push dword ptr TRAPMARK
        push dword ptr TRAPS
        mov TRAPS, esp
        mov ecx, [esp + 20]
        xor eax, eax
        jmp ecx
stackTrapCatch:
        pop ebp
        ret
END(cvxk_StackTrap)

// StackBTrack(), cdecl: leaves a backtrack point and its return address on the caller's stack
// and returns false; a failure that resumes the point returns again with true.
ENTRY(cvxk_StackBTrack)
        push ebp
        push 0
        LOAD_LOCAL eax, stackBTrackResume
        push eax
        push dword ptr TRAPS
        push dword ptr POINTS
        mov POINTS, esp
        mov ecx, [esp + 20]
        xor eax, eax
        jmp ecx
stackBTrackResume:
        pop ebp
        mov eax, 1
        ret
END(cvxk_StackBTrack)

// StackBTrack3(cursor), stdcall: as StackBTrack with the cursor address in word 3.
ENTRY(cvxk_StackBTrack3)
        mov ecx, [esp]
        mov edx, [esp + 4]
        mov [esp + 4], ecx
        add esp, 4
        push ebp
        push edx
        LOAD_LOCAL eax, stackBTrack3Resume
        push eax
        push dword ptr TRAPS
        push dword ptr POINTS
        mov POINTS, esp
        xor eax, eax
        jmp ecx
stackBTrack3Resume:
        pop ebp
        mov eax, 1
        ret
END(cvxk_StackBTrack3)

// JmpReturn1: returns from the calling function at once, leaving its frame on the stack.
ENTRY(cvxk_JmpReturn1)
        add esp, 4
        mov ecx, [ebp + 4]
        mov ebp, [ebp]
        jmp ecx
END(cvxk_JmpReturn1)

// Succeed_Ravave: the deterministic exit with the stack pointer at the saved frame pointer.
ENTRY(cvxk_Succeed_Ravave)
        pop ebp
        ret
END(cvxk_Succeed_Ravave)

// ErrorExit_Ravave: compiled convention {continuation, frame pointer, code}; raises the code as an
// error whose address is the continuation minus 1.
ENTRY(cvxk_ErrorExit_Ravave)
        mov eax, [esp]
        mov ebp, [esp + 4]
        mov ecx, [esp + 8]
        dec ecx
        push ecx
        push eax
        call cvxk_raiseErrorExitAt
        ud2
END(cvxk_ErrorExit_Ravave)

ENTRY(cvxk_GetSP)
        lea eax, [esp + 4]
        ret
END(cvxk_GetSP)

ENTRY(cvxk_GetBackTrack)
        mov eax, esp
        ret
END(cvxk_GetBackTrack)

ENTRY(cvxk_GetBackTrackTop)
        mov eax, POINTS
        ret
END(cvxk_GetBackTrackTop)

ENTRY(cvxk_SetBackTrackTop)
        mov eax, [esp + 4]
        mov POINTS, eax
        ret 4
END(cvxk_SetBackTrackTop)

ENTRY(cvxk_GetTrapTop)
        mov eax, TRAPS
        ret
END(cvxk_GetTrapTop)

ENTRY(cvxk_SetTrapTop)
        mov eax, [esp + 4]
        mov TRAPS, eax
        ret 4
END(cvxk_SetTrapTop)

// The FPU control word of every goal (kGoalFpuControlWord in startup.h).
#define GOAL_FPU_CONTROL_WORD 0x0372

// Resuming at a trap frame: ESP = the frame, EAX = the argument of `raise`. Records newer than the
// frame are unlinked, the FPU is reset and gets the goal's control word back, EBP comes from the
// frame, and `raise` is called with EAX; it does not return. The control word is loaded, not kept:
// a fault reaches here through a signal handler, and the emulator's return from one leaves the
// word with every exception masked, so that later real errors would pass unnoticed.
.macro RESUME_AT_TRAP_FRAME raise
        mov ecx, TRAPS
1:      cmp ecx, esp
        jae 2f
        mov ecx, [ecx]
        jmp 1b
2:      mov TRAPS, ecx
        fninit
        push GOAL_FPU_CONTROL_WORD
        fldcw [esp]
        add esp, 4
        mov ebp, [esp + 16]
        cld
        push eax
        call \raise
        ud2
.endm

// The trap handler sends a faulting thread here: ESP = the trap frame, EAX = the error, raised
// through the hook to the frame.
ENTRY(cvxk_trapResume)
        RESUME_AT_TRAP_FRAME cvxk_raiseFromTrap
END(cvxk_trapResume)

// As cvxk_trapResume, for an operating-system exception: EAX = the copied exception record, from
// which the error is built on this stack.
ENTRY(cvxk_trapResumeException)
        RESUME_AT_TRAP_FRAME cvxk_raiseFromException
END(cvxk_trapResumeException)

// RunInTrap(callback, argument), cdecl: null when the callback returned, else the error.
ENTRY(cvxk_RunInTrap)
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push ebp
        push dword ptr POINTS
        LOAD_LOCAL eax, runInTrapCatch
        push eax
        push dword ptr TRAPMARK
        push dword ptr TRAPS
        mov TRAPS, esp
        push dword ptr [ebp + 12]
        call [ebp + 8]
        add esp, 4
        lea ecx, [ebp - 12]
        mov eax, TRAPS
1:      cmp eax, ecx
        jae 2f
        mov eax, [eax]
        jmp 1b
2:      mov TRAPS, eax
        mov eax, [ebp - 20]
        mov POINTS, eax
        xor eax, eax
        jmp 3f
runInTrapCatch:
        pop ebp
3:      lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
END(cvxk_RunInTrap)

// RunContained(callback, argument), cdecl: runs the callback behind a backtrack point and a trap
// frame of its own, so that neither a failure nor an error leaves it. Returns 0 when the callback
// returned, 1 when it failed past its own points, 2 when an error reached the frame; both chain
// heads are as on entry in every case.
// Frame: EBP-32 the backtrack point, EBP-52 the trap frame (whose backtrack head is that point).
ENTRY(cvxk_RunContained)
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push ebp
        push 0
        LOAD_LOCAL eax, runContainedFailed
        push eax
        push dword ptr TRAPS
        push dword ptr POINTS
        mov POINTS, esp
        push ebp
        push dword ptr POINTS
        LOAD_LOCAL eax, runContainedCaught
        push eax
        push dword ptr TRAPMARK
        push dword ptr TRAPS
        mov TRAPS, esp
        push dword ptr [ebp + 12]
        call [ebp + 8]
        xor eax, eax
        jmp 1f
runContainedFailed:
        pop ebp
        mov eax, 1
        jmp 1f
runContainedCaught:
        pop ebp
        mov eax, 2
1:      mov ecx, [ebp - 32]
        mov POINTS, ecx
        mov ecx, [ebp - 28]
        mov TRAPS, ecx
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
END(cvxk_RunContained)

        .section .note.GNU-stack,"",@progbits
