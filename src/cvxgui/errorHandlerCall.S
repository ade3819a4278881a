// cvxgui_CallErrorHandler(code, object, window, error), stdcall: calls the program's error handler,
// a predicate of the language with two inputs, with {continuation, frame pointer, [object],
// window, error}; the object is passed only when it is not null. EBX, ESI and EDI are kept, as
// compiled code does not keep them.
        .intel_syntax noprefix
        .text
        .globl cvxgui_CallErrorHandler
        .type cvxgui_CallErrorHandler, @function
cvxgui_CallErrorHandler:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        call 1f
1:      pop eax
        lea eax, [eax + 3f - 1b]
        push eax                        // the continuation
        push ebp
        mov eax, [ebp + 12]
        test eax, eax
        jz 2f
        push eax
2:      push dword ptr [ebp + 16]
        push dword ptr [ebp + 20]
        jmp [ebp + 8]
3:      lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret 16
        .size cvxgui_CallErrorHandler, . - cvxgui_CallErrorHandler
        .section .note.GNU-stack,"",@progbits
