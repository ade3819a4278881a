// A trivial event handler in the compiled convention for the delivery benchmark: arguments
// (window, event, result address) pushed after the continuation and the caller's frame pointer;
// it stores 0 as its result and returns by restoring the frame pointer from its slot.
        .intel_syntax noprefix
        .text
        .globl bench_handler_trivial
bench_handler_trivial:
        lea ebp, [esp + 12]
        mov ecx, [ebp - 12]
        mov dword ptr [ecx], 0
        mov esp, ebp
        pop ebp
        ret
        .section .note.GNU-stack,"",@progbits
