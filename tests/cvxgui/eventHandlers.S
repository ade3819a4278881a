// Event handlers in the compiled convention for the handler-call tests: arguments pushed first to
// last after the continuation and the caller's frame pointer (window, event, result address);
// they return by restoring the frame pointer from its slot. One stores the event kind times ten,
// one fails, one raises run-time error 1234, and one hands each event to gui_eventSeen (cdecl:
// window, event, result address) and fails when that gives 0.
        .intel_syntax noprefix
        .text
        .globl gui_handler_kindTimesTen
gui_handler_kindTimesTen:              // window, event, result
        lea ebp, [esp + 12]
        mov eax, [ebp - 8]              // event
        mov eax, [eax]                  // its kind
        imul eax, eax, 10
        mov ecx, [ebp - 12]
        mov [ecx], eax
        mov esp, ebp
        pop ebp
        ret
        .globl gui_handler_fails
gui_handler_fails:
        jmp cvxk_Run_Fail
        .globl gui_handler_raises
gui_handler_raises:
        and esp, -16
        call gui_raiseFromHandler
        .globl gui_handler_callsBack
gui_handler_callsBack:                 // window, event, result
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call gui_eventSeen
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail
// The same for gui_eventRecorded (the window-state tests' recorder).
        .globl gui_handler_records
gui_handler_records:                   // window, event, result
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call gui_eventRecorded
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail
// Error handlers (window, error) and (object, window, error): each hands its arguments to
// gui_errorSeen (cdecl: object or 0, window, error) and returns; one raises run-time error 1234.
        .globl gui_errorHandler_records
gui_errorHandler_records:              // window, error
        lea ebp, [esp + 8]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        push 0
        call gui_errorSeen
        mov esp, ebp
        pop ebp
        ret
        .globl gui_errorHandler_recordsWithObject
gui_errorHandler_recordsWithObject:    // object, window, error
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call gui_errorSeen
        mov esp, ebp
        pop ebp
        ret
        .globl gui_errorHandler_raises
gui_errorHandler_raises:
        and esp, -16
        call gui_raiseFromHandler
        .section .note.GNU-stack,"",@progbits
