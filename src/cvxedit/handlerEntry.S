// The editor's event handlers in the compiled-program convention: the caller pushed the
// continuation, its frame pointer, then window, event and the address of the result word, and
// jumped here. Each entry calls its cdecl target (window, event, result address) and returns by
// restoring the frame pointer from its slot, or fails through the kernel when the target reports
// the event as not handled (0).
        .intel_syntax noprefix
        .text

.macro HANDLER_ENTRY name, target
        .globl \name
\name:                                  // [esp] result address, [esp+4] event, [esp+8] window
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call \target
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail
.endm

        // The editor windows', the dialogs' and the status lines' handlers.
        HANDLER_ENTRY cvxedit_handlerEntry, cvxedit_handleEvent
        HANDLER_ENTRY cvxedit_dialogEntry, cvxedit_handleDialogEvent
        HANDLER_ENTRY cvxedit_statusLineEntry, cvxedit_handleStatusLineEvent
        .section .note.GNU-stack,"",@progbits
