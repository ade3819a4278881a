// Event handlers in the compiled convention for the handler-call tests: arguments pushed first to
// last after the continuation and the caller's frame pointer (window, event, result address);
// they return by restoring the frame pointer from its slot. One stores the event kind times ten,
// one fails, one raises run-time error 1234, and two hand each event to a cdecl recorder
// (gui_eventSeen, and the window-state tests' gui_eventRecorded) and fail when it gives 0.
#include "cvxgui/compiledHandlerEntry.inc"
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
        RUN_FAIL_THROUGH_OFFSET_TABLE
        .globl gui_handler_raises
gui_handler_raises:
        and esp, -16
        call gui_raiseFromHandler
        COMPILED_EVENT_HANDLER gui_handler_callsBack, gui_eventSeen
        COMPILED_EVENT_HANDLER gui_handler_records, gui_eventRecorded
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
