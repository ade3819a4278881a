// A driver that calls a routine in the compiled-predicate convention with two arguments: it
// pushes the continuation, its frame pointer and the arguments first to last, and jumps.
//   int drv_callCompiled2(const void* routine, const void* first, const void* second)
// returns 1 once the routine came back to the continuation with the frame pointer restored.
        .intel_syntax noprefix
        .text
        .globl drv_callCompiled2
        .type drv_callCompiled2, @function
drv_callCompiled2:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        call .Lhere
.Lhere:
        pop eax
        lea eax, [eax + .Lcontinuation - .Lhere]
        push eax
        push ebp
        push dword ptr [ebp + 12]
        push dword ptr [ebp + 16]
        jmp dword ptr [ebp + 8]
.Lcontinuation:
        mov eax, 1
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size drv_callCompiled2, . - drv_callCompiled2
        .section .note.GNU-stack,"",@progbits
