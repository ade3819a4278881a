// A driver that calls a routine in the compiled-predicate convention with any number of
// arguments: it pushes the continuation, its frame pointer and the arguments first to last, and
// jumps. At the continuation it checks that the routine dropped exactly the arguments and the
// frame pointer and restored EBP.
//   int drv_callCompiledN(const void* routine, const uint32_t* arguments, uint32_t count)
// returns 1 when the routine came back with the stack and EBP as they should be, 0 otherwise.
        .intel_syntax noprefix
        .text
        .globl drv_callCompiledN
        .type drv_callCompiledN, @function
drv_callCompiledN:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        mov edi, esp                    // the stack pointer the continuation must see
        call .Lhere
.Lhere:
        pop eax
        lea eax, [eax + .Lcontinuation - .Lhere]
        push eax
        push ebp
        mov esi, [ebp + 12]
        mov ecx, [ebp + 16]
1:      test ecx, ecx
        jz 2f
        push dword ptr [esi]
        add esi, 4
        dec ecx
        jmp 1b
2:      mov ebx, 0x5A5A5A5A             // EBX is free for the routine
        jmp dword ptr [ebp + 8]
.Lcontinuation:
        xor eax, eax
        cmp esp, edi
        jne 3f
        lea ecx, [ebp - 12]
        cmp ecx, edi
        jne 3f
        mov eax, 1
3:      lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size drv_callCompiledN, . - drv_callCompiledN
        .section .note.GNU-stack,"",@progbits
