// An editor owner's event handler in the compiled convention, for the tests that run an editor
// through the GUI library: arguments pushed first to last after the continuation and the
// caller's frame pointer (window, event, result address). It hands each event to
// edit_test_ownerEvent (cdecl: window, event, result address) and fails when that gives 0.
        .intel_syntax noprefix
        .text
        .globl edit_test_ownerHandler
edit_test_ownerHandler:                // window, event, result
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call edit_test_ownerEvent
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        jmp cvxk_Run_Fail
        .section .note.GNU-stack,"",@progbits
