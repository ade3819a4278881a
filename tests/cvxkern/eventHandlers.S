// Compiled-convention event handlers for the CallEventHandler7 test: arguments pushed first to
// last after the continuation and the caller's frame pointer; the last one is the result address.
// Each stores value * 2 + data (+ 1000 when it has an object argument, which it adds) and returns
// deterministically (frame pointer at the saved slot, pop it, return). They clobber EBX, ESI and
// EDI, as compiled code may.
        .intel_syntax noprefix
        .text
        .globl handler_classLevel
handler_classLevel:                     // value, data, result
        lea ebp, [esp + 12]
        mov eax, [ebp - 4]              // value
        add eax, eax
        add eax, [ebp - 8]              // data
        mov ecx, [ebp - 12]             // result address
        mov [ecx], eax
        xor ebx, ebx
        xor esi, esi
        xor edi, edi
        mov esp, ebp
        pop ebp
        ret
        .globl handler_objectLevel
handler_objectLevel:                    // object, value, data, result
        lea ebp, [esp + 16]
        mov eax, [ebp - 8]
        add eax, eax
        add eax, [ebp - 12]
        add eax, [ebp - 4]              // the object (a number here)
        add eax, 1000
        mov ecx, [ebp - 16]
        mov [ecx], eax
        xor ebx, ebx
        xor esi, esi
        xor edi, edi
        mov esp, ebp
        pop ebp
        ret
        .section .note.GNU-stack,"",@progbits
