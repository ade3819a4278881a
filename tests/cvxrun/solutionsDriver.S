// A driver that calls a nondeterministic stdcall routine the way generated code does and asks it
// for every solution: behind a backtrack point of its own it pushes the arguments last to first
// and calls; each return is a solution, after which it calls onSolution(context) and fails into
// the routine's newest point. When the routine fails for good, its own point resumes.
//   int drv_allSolutions(const void* routine, const uint32_t* arguments, uint32_t count,
//                        const void* runFail, void (*onSolution)(void*), void* context)
// returns the number of solutions. After a solution only EBP addresses the driver's data: the
// routine leaves its frame and its points on the stack.
        .intel_syntax noprefix
        .text
        .globl drv_allSolutions
        .type drv_allSolutions, @function
drv_allSolutions:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        push 0                          // [ebp-16] solutions
        call .Lhere
.Lhere:
        pop eax
        lea eax, [eax + .Ldone - .Lhere]
        push ebp
        push 0
        push eax
        push dword ptr fs:[0x00]
        push dword ptr fs:[0x14]
        mov fs:[0x14], esp
        mov esi, [ebp + 12]
        mov ecx, [ebp + 16]
1:      test ecx, ecx
        jz 2f
        dec ecx
        push dword ptr [esi + 4 * ecx]
        jmp 1b
2:      call dword ptr [ebp + 8]
        inc dword ptr [ebp - 16]
        and esp, -16
        sub esp, 12
        push dword ptr [ebp + 28]
        call dword ptr [ebp + 24]
        jmp dword ptr [ebp + 20]
.Ldone:
        pop ebp
        mov eax, [ebp - 16]
        lea esp, [ebp - 12]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size drv_allSolutions, . - drv_allSolutions
        .section .note.GNU-stack,"",@progbits
