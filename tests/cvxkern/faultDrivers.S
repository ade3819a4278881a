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

        .section .note.GNU-stack,"",@progbits
