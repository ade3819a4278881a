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

// void drv_allocastack(routine, size, result): result[0] = stack-pointer change, result[1] = EAX after.
        .globl drv_allocastack
drv_allocastack:
        push ebp
        mov ebp, esp
        push ebx
        mov ebx, esp
        mov eax, [ebp + 12]
        call [ebp + 8]
        mov ecx, [ebp + 16]
        mov edx, ebx
        sub edx, esp
        mov [ecx], edx
        mov [ecx + 4], eax
        mov esp, ebx
        pop ebx
        pop ebp
        ret
        .section .note.GNU-stack,"",@progbits
