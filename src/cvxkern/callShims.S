// Small entries that generated code calls by register or stack convention: the call profiler's
// entry and exit shims, the stack probe for large frames, temporary stack blocks, the check of the
// x87 status after a real division, and the call of a compiled event handler from ordinary code.
        .intel_syntax noprefix
        .text

#define ENTRY(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name
#define PAGE 4096

// Call: profiler entry, called with no arguments as the first instruction of a predicate (a
// 5-byte call), so the predicate's entry is the return address minus 5. All registers are kept.
ENTRY(cvxk_Call)
        pushfd
        pushad
        mov eax, [esp + 36]
        sub eax, 5
        cld
        push eax
        call cvxk_profileEnter
        add esp, 4
        popad
        popfd
        ret
END(cvxk_Call)

// CallMinProfile: as Call, for the count-only profile.
ENTRY(cvxk_CallMinProfile)
        pushfd
        pushad
        mov eax, [esp + 36]
        sub eax, 5
        cld
        push eax
        call cvxk_profileCount
        add esp, 4
        popad
        popfd
        ret
END(cvxk_CallMinProfile)

// Call7: profiler exit with the predicate's entry address pushed; removes it. All registers are
// kept (the predicate's result is in them).
ENTRY(cvxk_Call7)
        pushfd
        pushad
        mov eax, [esp + 40]
        cld
        push eax
        call cvxk_profileLeave
        add esp, 4
        popad
        popfd
        ret 4
END(cvxk_Call7)

// allocastack: EAX = frame size. Touches every page of the new frame from the top down and
// returns with the stack pointer EAX bytes lower; all registers are kept.
ENTRY(cvxk_allocastack)
        push ecx
        push edx
        lea ecx, [esp + 12]             // the caller's stack pointer after the return
        mov edx, eax
1:      cmp edx, PAGE
        jb 2f
        sub ecx, PAGE
        test [ecx], eax
        sub edx, PAGE
        jmp 1b
2:      sub ecx, edx
        test [ecx], eax
        // Move the saved EDX, ECX and return address to just below the new stack pointer. For
        // frames under 12 bytes the two places overlap; copying upwards from the lowest word reads
        // each word before it can be overwritten, and the stack pointer is lowered first so that
        // nothing is kept below it.
        mov edx, esp
        lea esp, [ecx - 12]
        push dword ptr [edx]
        pop dword ptr [esp]
        push dword ptr [edx + 4]
        pop dword ptr [esp + 4]
        push dword ptr [edx + 8]
        pop dword ptr [esp + 8]
        pop edx
        pop ecx
        ret
END(cvxk_allocastack)

// CheckRealStatus: called right after a real division, with its result on the x87 stack. An
// exception of the division that the control word unmasks is raised here as the processor raises
// it: with its own code, at the return address, with the caller's registers (the processor
// would raise it at the next x87 instruction; an emulator never does). When the division raised
// nothing, its quotient is rounded to the 8 bytes of a real, as its store will round it: a
// quotient that fits the register's wider exponent but not a real overflows only there (only
// then: on a processor the store would itself raise what the division left pending). The flags are
// cleared first, so that the trap finds the FPU usable. Without such an exception every register
// and the x87 stack are kept, and so is the status word but for the flags of that rounding (the
// quick test looks only at the exceptions a goal's control word unmasks; an inexact result, which
// nearly every division has, is never one).
ENTRY(cvxk_CheckRealStatus)
        push eax
        fnstsw ax
        test al, 0x80                   // an unmasked exception of the division itself
        jnz 1f
        sub esp, 8
        fst qword ptr [esp]
        add esp, 8
        fnstsw ax
        test al, 0x0D                   // invalid, divide by zero, overflow: unmasked in a goal
        jnz 1f
        pop eax
        ret
1:      push ecx
        push edx
        sub esp, 4
        fnstcw [esp]
        movzx ecx, word ptr [esp]
        add esp, 4
        not ecx
        and ecx, eax
        and ecx, 0x3F                   // the exceptions that are set and unmasked
        jz 9f
        mov edx, 0xC0000090             // invalid operation,
        test cl, 0x01
        jz 2f
        test al, 0x40
        jz 8f
        mov edx, 0xC0000092             // or a stack fault
        jmp 8f
2:      mov edx, 0xC000008E             // divide by zero
        test cl, 0x04
        jnz 8f
        mov edx, 0xC0000091             // overflow
        test cl, 0x08
        jnz 8f
        mov edx, 0xC0000093             // underflow
        test cl, 0x10
        jnz 8f
        mov edx, 0xC000008D             // denormal operand
        test cl, 0x02
        jnz 8f
        mov edx, 0xC000008F             // inexact result
8:      fnclex
        // RaiseException(code, 0, 0, null) with the caller's return address and registers: its
        // arguments replace the saved registers and the return address, so that the context it
        // takes has the caller's stack pointer after the return.
        push dword ptr [esp + 12]
        mov ecx, [esp + 8]
        mov eax, [esp + 12]
        mov dword ptr [esp + 8], 0
        mov dword ptr [esp + 12], 0
        mov dword ptr [esp + 16], 0
        xchg edx, [esp + 4]
        jmp cvxp_raiseExceptionHere
9:      pop edx
        pop ecx
        pop eax
        ret
END(cvxk_CheckRealStatus)

// AllocTemp(n), stdcall: n bytes on the caller's stack below its stack pointer, 16-aligned; the
// caller's stack pointer is left at the block, which is returned.
ENTRY(cvxk_AllocTemp)
        mov ecx, [esp + 4]
        mov edx, [esp]
        lea eax, [esp + 8]
        push eax                        // probe from the old stack pointer down
        sub eax, ecx
        jb 3f
        and eax, -16
        mov ecx, [esp]
        add esp, 4
1:      sub ecx, PAGE
        cmp ecx, eax
        jbe 2f
        test [ecx], eax
        jmp 1b
2:      test [eax], eax
        mov esp, eax
        jmp edx
3:      add esp, 4
        push ecx
        push ecx
        push 206
        call cvxk_raiseHeapExhausted
        ud2
END(cvxk_AllocTemp)

// CallEventHandler7(handler, object, value, data), stdcall: calls the compiled handler with
// {continuation, frame pointer, [object], value, data, address of the result word} and returns
// the result word. EBX, ESI and EDI are kept, as compiled code does not keep them.
ENTRY(cvxk_CallEventHandler7)
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push 0                          // the result word, at [ebp - 16]
        call 1f
1:      pop eax
        lea eax, [eax + 3f - 1b]
        push eax
        push ebp
        mov eax, [ebp + 12]
        test eax, eax
        jz 2f
        push eax
2:      push dword ptr [ebp + 16]
        push dword ptr [ebp + 20]
        lea eax, [ebp - 16]
        push eax
        jmp [ebp + 8]
3:      mov eax, [ebp - 16]
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret 16
END(cvxk_CallEventHandler7)

        .section .note.GNU-stack,"",@progbits
