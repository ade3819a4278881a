// A driver that calls a function under a backtrack point the way generated code does, to tell
// whether the function failed (resumed the point) or returned.
//   int drv_callFails(const void* stkb2, void (*fn)(void*), void* argument)
// returns 1 when fn failed and 0 when it returned (its point then dropped).
        .intel_syntax noprefix
        .text
        .globl drv_callFails
        .type drv_callFails, @function
drv_callFails:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        call .Lhere
.Lhere:
        pop eax
        lea eax, [eax + .Lresume - .Lhere]
        call dword ptr [ebp + 8]        // Stkb2: a point resuming at .Lresume
        push dword ptr [ebp + 16]
        call dword ptr [ebp + 12]
        add esp, 4
        mov eax, [esp]                  // returned: drop the point
        mov fs:[0x14], eax
        add esp, 20
        xor eax, eax
        jmp .Ldone
.Lresume:
        pop ebp                         // a resumed point starts at its saved EBP
        mov eax, 1
.Ldone:
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size drv_callFails, . - drv_callFails
        .section .note.GNU-stack,"",@progbits
