// Code shaped like profiled predicates for the call-profiler test: each is preceded by its UTF-16
// name (between zero units) and begins with a 5-byte call of the profiler's entry routine (through a pointer kept in
// profilerEntry), and the driver calls the exit routine with the entry address pushed.
        .intel_syntax noprefix
        .data
profilerEntry: .long 0
        .text
        .balign 4
        .short 0
        .short 'f', 'i', 'r', 's', 't', 0
        .balign 4, 0
        .long 0
        .globl profiled_first
profiled_first:
        call entryThunk
        ret
        .balign 4
        .short 0
        .short 's', 'e', 'c', 'o', 'n', 'd', 0
        .balign 4, 0
        .long 0
        .globl profiled_second
profiled_second:
        call entryThunk
        ret
// A jump to the entry routine, so that the predicate's call is the 5-byte direct form.
entryThunk:
        call 1f
1:      pop eax
        add eax, OFFSET profilerEntry - 1b
        jmp [eax]

// void drv_callProfiled(predicate, entryShim, exitShim)
        .globl drv_callProfiled
drv_callProfiled:
        push ebp
        mov ebp, esp
        push ebx
        call 1f
1:      pop eax
        add eax, OFFSET profilerEntry - 1b
        mov ecx, [ebp + 12]
        mov [eax], ecx
        call [ebp + 8]
        mov ecx, [ebp + 16]
        test ecx, ecx
        jz 2f
        push dword ptr [ebp + 8]
        call ecx
2:      pop ebx
        pop ebp
        ret

// void drv_allocastack(routine, size, result): calls the routine with EAX = size and every other
// register holding a pattern, then writes to every page of the new frame (top down) and stores
// result[0] = stack-pointer change, result[1..6] = EAX, EBX, ECX, EDX, ESI, EDI after the call,
// result[7] = 1 when EBP was kept.
        .globl drv_allocastack
drv_allocastack:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        mov eax, [ebp + 12]
        mov ebx, 0x1B1B1B1B
        mov ecx, 0x1C1C1C1C
        mov edx, 0x1D1D1D1D
        mov esi, 0x1E1E1E1E
        mov edi, 0x1F1F1F1F
        call [ebp + 8]
        push ecx
        mov ecx, [ebp + 16]
        mov [ecx + 4], eax
        mov [ecx + 8], ebx
        pop dword ptr [ecx + 12]
        mov [ecx + 16], edx
        mov [ecx + 20], esi
        mov [ecx + 24], edi
        lea eax, [ebp - 12]
        sub eax, esp
        mov [ecx], eax
        xor edx, edx
        cmp ebp, esp
        jbe 1f
        mov edx, 1
1:      mov [ecx + 28], edx
        lea eax, [ebp - 13]
2:      cmp eax, esp
        jb 3f
        mov byte ptr [eax], 0x5A
        sub eax, 4096
        jmp 2b
3:      lea eax, [ebp - 12]
        cmp esp, eax
        jae 4f
        mov byte ptr [esp], 0x5A
4:      lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .section .note.GNU-stack,"",@progbits
