// The probe's event handler in the compiled convention: arguments pushed first to last after the
// continuation and the caller's frame pointer (window, event, result address); it hands them to
// probe_eventRecorded (cdecl) and fails when that gives 0, else returns by restoring the frame
// pointer from its slot. The kernel's fail routine is reached through the global offset table, so
// that the program needs no text relocation.
        .intel_syntax noprefix
        .text
        .globl probe_handler_records
probe_handler_records:                 // window, event, result
        lea ebp, [esp + 12]
        and esp, -16
        sub esp, 4
        push dword ptr [ebp - 12]
        push dword ptr [ebp - 8]
        push dword ptr [ebp - 4]
        call probe_eventRecorded
        test eax, eax
        jz 1f
        mov esp, ebp
        pop ebp
        ret
1:      lea esp, [ebp - 12]
        call 2f
2:      pop ecx
        add ecx, offset _GLOBAL_OFFSET_TABLE_ + (. - 2b)
        jmp dword ptr [ecx + cvxk_Run_Fail@GOT]
        .section .note.GNU-stack,"",@progbits
