// Drivers that call loaded code as compiled code and foreign callers do (see callDrivers.h).
// Both keep ebx, esi, edi and ebp for their C++ callers and align the stack to 16 bytes at calls.
        .intel_syntax noprefix
        .text

// uint32_t cvxexec_callForeign(function, count, words, callReport*), cdecl.
// Pushes the words last to first and calls; afterwards records esp and which of ebx, esi and edi
// the callee changed (bits 1, 2, 4) in the report {espBeforeCall, espAfterCall, changed}.
        .globl cvxexec_callForeign
        .type cvxexec_callForeign, @function
cvxexec_callForeign:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        mov eax, [ebp+12]
        shl eax, 2
        mov ecx, esp
        sub ecx, eax
        and ecx, 15
        sub esp, ecx
        mov ecx, [ebp+12]
        mov edx, [ebp+16]
1:      test ecx, ecx
        jz 2f
        dec ecx
        push dword ptr [edx+ecx*4]
        jmp 1b
2:      mov eax, [ebp+20]
        mov [eax], esp
        mov ebx, 0x0B0B0B0B
        mov esi, 0x5E5E5E5E
        mov edi, 0xD1D1D1D1
        call dword ptr [ebp+8]
        mov ecx, [ebp+20]
        mov [ecx+4], esp
        xor edx, edx
        cmp ebx, 0x0B0B0B0B
        je 3f
        or edx, 1
3:      cmp esi, 0x5E5E5E5E
        je 4f
        or edx, 2
4:      cmp edi, 0xD1D1D1D1
        je 5f
        or edx, 4
5:      mov [ecx+8], edx
        lea esp, [ebp-12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size cvxexec_callForeign, . - cvxexec_callForeign

// void cvxexec_callCompiled(function, count, words, compiledCall*), cdecl, with the record
// {onSolution (cdecl, no arguments), runFail}. Builds a guard backtrack point, then calls the
// predicate in the compiled convention: continuation, ebp, the words first to last, jmp. Each
// solution calls onSolution and fails into the next; when the guard is resumed, it returns.
        .globl cvxexec_callCompiled
        .type cvxexec_callCompiled, @function
cvxexec_callCompiled:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        call 1f
1:      pop eax
        lea ecx, [eax + (.Lguard - 1b)]
        lea edx, [eax + (.Lsolution - 1b)]
        push ebp
        push 0
        push ecx
        push dword ptr fs:[0x00]
        push dword ptr fs:[0x14]
        mov fs:[0x14], esp
        push edx
        push ebp
        mov ecx, [ebp+12]
        mov edx, [ebp+16]
        xor eax, eax
2:      cmp eax, ecx
        jae 3f
        push dword ptr [edx+eax*4]
        inc eax
        jmp 2b
3:      jmp dword ptr [ebp+8]
.Lsolution:
        mov esi, esp
        and esp, -16
        mov eax, [ebp+20]
        call dword ptr [eax]
        mov esp, esi
        mov eax, [ebp+20]
        jmp dword ptr [eax+4]
.Lguard:
        pop ebp
        lea esp, [ebp-12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size cvxexec_callCompiled, . - cvxexec_callCompiled

        .section .note.GNU-stack,"",@progbits
