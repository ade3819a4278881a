// Small routines that raise one processor exception each, for the tests of exception
// classification and of the trap handler.
        .intel_syntax noprefix
        .text
#define ENTRY(name) .globl name; .type name, @function; name:

ENTRY(fault_nullRead)
        xor eax, eax
        mov eax, [eax + 8]
        ret
ENTRY(fault_nullWrite)
        xor eax, eax
        mov dword ptr [eax + 8], 1
        ret
ENTRY(fault_divideByZero)
        mov eax, 7
        xor ecx, ecx
        cdq
        idiv ecx
        ret
ENTRY(fault_divideOverflow)
        mov eax, 0x80000000
        mov ecx, -1
        cdq
        idiv ecx
        ret
ENTRY(fault_into)
        mov eax, 0x7fffffff
        add eax, 1
        into
        ret
ENTRY(fault_breakpoint)
        int3
        ret
ENTRY(fault_illegal)
        ud2
        ret
ENTRY(fault_privileged)
        hlt
        ret
// Reads a fact variable the way generated code does: mov eax, [eax] (8B 00, not followed by 5F).
ENTRY(fault_readFact)
        mov eax, [esp + 4]
        mov eax, [eax]
        ret
// The other form: pop edi, push edi, mov edi, [edi] (5F 57 8B 3F).
ENTRY(fault_readFactEdi)
        push edi
        mov edi, [esp + 8]
        push edi
        pop edi
        push edi
        mov edi, [edi]
        pop edi
        pop edi
        ret
// A null read while %gs holds a segment whose base is 0, as when the emulator's shared descriptor
// was half written by another thread: every access through %gs faults until it is repaired.
ENTRY(fault_nullReadWithBrokenThreadSegment)
        push ebx
        sub esp, 16                     // user_desc: entry, base, limit, flags
        mov eax, gs
        shr eax, 3
        mov [esp], eax
        mov dword ptr [esp + 4], 0
        mov dword ptr [esp + 8], 0xfffff
        mov dword ptr [esp + 12], 0x51  // 32-bit, limit in pages, usable
        mov eax, 243                    // set_thread_area
        mov ebx, esp
        int 0x80
        mov eax, gs
        mov gs, ax
        add esp, 16
        pop ebx
        xor eax, eax
        mov eax, [eax + 8]
        ret

// A divide fault three calls deep, each caller with a frame; the labels are the fault address and
// the two return addresses the error's call stack must show.
ENTRY(fault_divideThreeDeep)
        push ebp
        mov ebp, esp
        call divideTwoDeep
        .globl fault_afterMiddleCall
fault_afterMiddleCall:
        pop ebp
        ret
divideTwoDeep:
        push ebp
        mov ebp, esp
        call divideOneDeep
        .globl fault_afterInnerCall
fault_afterInnerCall:
        pop ebp
        ret
divideOneDeep:
        push ebp
        mov ebp, esp
        mov eax, 7
        xor ecx, ecx
        cdq
        .globl fault_deepDivide
fault_deepDivide:
        idiv ecx
        pop ebp
        ret
// x87 faults: each unmasks one exception in the control word, makes it happen and waits for it.
// Where x87 exceptions are not raised (the emulator) each returns with the FPU initialized.
.macro X87_FAULT name, unmask
ENTRY(\name)
        sub esp, 4
        fnstcw [esp]
        and word ptr [esp], ~\unmask
        fldcw [esp]
.endm
.macro X87_END
        fwait
        fninit
        add esp, 4
        ret
.endm
X87_FAULT fault_x87DivideByZero, 0x04
        fld1
        fldz
        fdivp st(1), st
X87_END
X87_FAULT fault_x87Invalid, 0x01
        fldz
        fldz
        fdivp st(1), st
X87_END
X87_FAULT fault_x87Overflow, 0x08
        mov dword ptr [esp], 20000
        fild dword ptr [esp]
        fld1
        fscale
X87_END
X87_FAULT fault_x87StackOverflow, 0x01
        .rept 9
        fld1
        .endr
X87_END
// Real divisions checked as generated code checks them, which raise under the emulator too: the
// exception unmasked, the division, then the kernel's check, whose address is the argument; the
// error's address is the return address of the check.
X87_FAULT check_x87DivideByZero, 0x04
        fld1
        fldz
        fdivp st(1), st
        call dword ptr [esp + 8]
        .globl check_afterDivideByZero
check_afterDivideByZero:
X87_END
X87_FAULT check_x87Invalid, 0x01
        fldz
        fldz
        fdivp st(1), st
        call dword ptr [esp + 8]
X87_END
// check_goalDivide(operands, quotient, check): operands[0] / operands[1] under a goal's control
// word, as generated code divides: the division, the kernel's check, whose address is the
// argument, and the store of the quotient; the caller's control word comes back after the store.
ENTRY(check_goalDivide)
        sub esp, 8
        fnstcw [esp]
        mov word ptr [esp + 4], 0x0372
        fldcw [esp + 4]
        mov eax, [esp + 12]
        fld qword ptr [eax]
        fdiv qword ptr [eax + 8]
        call dword ptr [esp + 20]
        mov eax, [esp + 16]
        fstp qword ptr [eax]
        fninit
        fldcw [esp]
        add esp, 8
        ret
// check_maskedDivide(double* result, check) -> the lost parts: with every exception masked, 1 / 0
// goes through the check. Bits of the result: 1, 2, 4 when EAX, ECX or EDX changed, 8 when the
// status word lost its divide-by-zero flag; the quotient is stored at result.
ENTRY(check_maskedDivide)
        push ebx
        sub esp, 8
        fnstcw [esp]
        mov word ptr [esp + 4], 0x037F
        fldcw [esp + 4]
        fnclex
        mov eax, 0x11111111
        mov ecx, 0x22222222
        mov edx, 0x33333333
        fld1
        fldz
        fdivp st(1), st
        call dword ptr [esp + 20]
        xor ebx, ebx
        cmp eax, 0x11111111
        je 1f
        or ebx, 1
1:      cmp ecx, 0x22222222
        je 2f
        or ebx, 2
2:      cmp edx, 0x33333333
        je 3f
        or ebx, 4
3:      fnstsw ax
        test al, 0x04
        jnz 4f
        or ebx, 8
4:      mov ecx, [esp + 16]
        fstp qword ptr [ecx]
        fninit
        fldcw [esp]
        mov eax, ebx
        add esp, 8
        pop ebx
        ret
        .section .note.GNU-stack,"",@progbits
