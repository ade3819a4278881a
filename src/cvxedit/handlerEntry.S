// The editor windows' event handler in the compiled-program convention: the caller pushed the
// continuation, its frame pointer, then window, event and the address of the result word, and
// jumped here. The entry calls cvxedit_handleEvent (cdecl) and returns by restoring the frame
// pointer from its slot, or fails through the kernel when the event was not handled. The
// dialogs' entry below does the same for their handler.
        .intel_syntax noprefix
        .text
        .globl cvxedit_handlerEntry
cvxedit_handlerEntry:                   // [esp] result address, [esp+4] event, [esp+8] window
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call cvxedit_handleEvent
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail

// The dialogs' handler: the same adapter for cvxedit_handleDialogEvent.
        .globl cvxedit_dialogEntry
cvxedit_dialogEntry:
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call cvxedit_handleDialogEvent
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail
        .section .note.GNU-stack,"",@progbits
