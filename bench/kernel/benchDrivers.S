// Loops for the kernel benchmark, calling routines the way generated code does: an empty call,
// a backtrack point made and failed to, a trap set and removed.
        .intel_syntax noprefix
        .text
        .globl bench_emptyRoutine
bench_emptyRoutine:
        ret

// void bench_emptyCalls(n, routine)
        .globl bench_emptyCalls
bench_emptyCalls:
        push ebp
        mov ebp, esp
        push esi
        push ebx
        mov esi, [ebp + 8]
        mov ebx, [ebp + 12]
1:      call ebx
        dec esi
        jnz 1b
        pop ebx
        pop esi
        pop ebp
        ret

// void bench_backtrackPoints(n, stkb2, runFail): Stkb2, then Run_Fail back to the point.
        .globl bench_backtrackPoints
bench_backtrackPoints:
        push ebp
        mov ebp, esp
        push esi
        push edi
        push ebx
        sub esp, 4
        mov esi, [ebp + 8]
        mov edi, [ebp + 12]
        mov ebx, [ebp + 16]
        call 9f
9:      pop ecx
        lea ecx, [ecx + 2f - 9b]
        mov [ebp - 16], ecx
1:      mov eax, [ebp - 16]
        call edi
        call ebx
2:      pop ebp
        dec esi
        jnz 1b
        add esp, 4
        pop ebx
        pop edi
        pop esi
        pop ebp
        ret

// void bench_traps(n, stkTrap, removeTrap): StkTrap, then RemoveTrap with the mark before it.
        .globl bench_traps
bench_traps:
        push ebp
        mov ebp, esp
        push esi
        push edi
        push ebx
        sub esp, 4
        mov esi, [ebp + 8]
        mov edi, [ebp + 12]
        mov ebx, [ebp + 16]
        call 9f
9:      pop ecx
        lea ecx, [ecx + 3f - 9b]
        mov [ebp - 16], ecx
1:      mov edx, esp
        mov eax, [ebp - 16]
        call edi
        push edx
        call ebx
        add esp, 4
        dec esi
        jnz 1b
3:      add esp, 4
        pop ebx
        pop edi
        pop esi
        pop ebp
        ret
        .section .note.GNU-stack,"",@progbits
