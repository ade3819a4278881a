// Assembly drivers for the engine tests (see engineDrivers.h). Each keeps EBP as its frame
// pointer, reaches its data only through EBP, and calls kernel routines through the table in ESI.
        .intel_syntax noprefix
        .text

#define STKB2 [esi + 0]
#define STKB3 [esi + 4]
#define STKTRAP [esi + 8]
#define RUNFAIL [esi + 12]
#define CUT [esi + 16]
#define LOCALCUT2 [esi + 20]
#define REMOVETRAP [esi + 24]
#define POINTS [esi + 28]
#define STACKBTRACK [esi + 32]
#define TRAPFAIL [esi + 36]
#define JMPRETURN1 [esi + 44]
#define ERROREXIT [esi + 48]
#define STACKBTRACK3 [esi + 52]
#define GETTRAPTOP [esi + 56]
#define STACKTRAP [esi + 60]
#define CUTBACKTRACK [esi + 64]
#define GETBACKTRACK [esi + 68]
#define SUCCEED [esi + 72]
#define ALLOCTEMP [esi + 76]

#define ENTRY(name) .globl name; .type name, @function; name:
#define PROLOGUE push ebp; mov ebp, esp; push ebx; push esi; push edi; sub esp, 64; mov esi, [ebp + 8]; mov edi, [ebp + 12]
#define EPILOGUE lea esp, [ebp - 12]; pop edi; pop esi; pop ebx; pop ebp; ret
.macro LOAD_LABEL reg, label
        call .Lhere\@
.Lhere\@:
        pop \reg
        lea \reg, [\reg + \label - .Lhere\@]
.endm
// Locals below the saved registers.
#define LOCAL(n) [ebp - 16 - 4 * (n)]

ENTRY(drv_twoPointsAndFail)
        PROLOGUE
        call POINTS
        mov [edi], eax
        LOAD_LABEL eax, 1f
        call STKB2
        LOAD_LABEL eax, 2f
        call STKB2
        call POINTS
        mov [edi + 4], eax
        call RUNFAIL
1:      pop ebp
        mov dword ptr [edi + 12], 1
        jmp 3f
2:      pop ebp
        mov dword ptr [edi + 12], 2
3:      call POINTS
        mov [edi + 8], eax
        call CUT
        call POINTS
        mov [edi + 16], eax
        EPILOGUE

// A callee with its own frame that cuts: the caller's point is older than its frame.
cutCallee:
        push ebp
        mov ebp, esp
        call CUT
        pop ebp
        ret

ENTRY(drv_cutKeepsOlderPoints)
        PROLOGUE
        call CUT
        call POINTS
        mov [edi + 8], eax
        LOAD_LABEL eax, 1f
        call STKB2
        call POINTS
        mov [edi], eax
        call cutCallee
        call POINTS
        mov [edi + 4], eax
        call CUT
1:      EPILOGUE

ENTRY(drv_localCut)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax               // trap head before anything
        mov LOCAL(1), esp               // mark M0, above every record
        LOAD_LABEL eax, 9f
        call STKB2                      // P1
        mov LOCAL(2), esp               // mark M1, between P1 and P2
        LOAD_LABEL eax, 9f
        call STKB2                      // P2
        call POINTS
        mov [edi], eax
        push dword ptr LOCAL(2)
        call LOCALCUT2                  // drops P2
        mov eax, esp
        sub eax, LOCAL(2)
        mov [edi + 8], eax
        call POINTS
        mov [edi + 4], eax
        push dword ptr LOCAL(2)
        call LOCALCUT2                  // M1 lies below P1: nothing dropped
        mov eax, esp
        sub eax, LOCAL(2)
        mov [edi + 16], eax
        call POINTS
        mov [edi + 12], eax
        LOAD_LABEL eax, 9f
        call STKTRAP                    // a trap made after P1
        push dword ptr LOCAL(1)
        call LOCALCUT2                  // drops P1: the trap head comes back from P1
        call GETTRAPTOP
        cmp eax, LOCAL(0)
        sete al
        movzx eax, al
        mov [edi + 20], eax
        call POINTS
        mov [edi + 24], eax
9:      EPILOGUE

ENTRY(drv_removeTrap)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax
        mov LOCAL(1), esp               // mark M0 above the trap
        LOAD_LABEL eax, 9f
        call STKTRAP                    // T1, remembers no backtrack point
        LOAD_LABEL eax, 9f
        call STKB2                      // P1, made inside T1
        push dword ptr LOCAL(1)
        call REMOVETRAP
        add esp, 4
        mov eax, esp
        sub eax, LOCAL(1)
        mov [edi + 8], eax
        call GETTRAPTOP
        cmp eax, LOCAL(0)
        sete al
        movzx eax, al
        mov [edi], eax
        call POINTS
        mov [edi + 4], eax
        LOAD_LABEL eax, 9f
        call STKB2                      // P2, older than T2
        LOAD_LABEL eax, 9f
        call STKTRAP                    // T2
        call GETTRAPTOP
        mov LOCAL(2), eax
        mov LOCAL(3), esp               // mark M1 below T2 and every point
        push dword ptr LOCAL(3)
        call REMOVETRAP
        add esp, 4
        mov eax, esp
        sub eax, LOCAL(3)
        mov [edi + 20], eax
        call GETTRAPTOP
        cmp eax, LOCAL(2)
        sete al
        movzx eax, al
        mov [edi + 12], eax
        call POINTS
        mov [edi + 16], eax
        push dword ptr LOCAL(1)
        call REMOVETRAP                 // clean up T2; P2 comes back as the head
        add esp, 4
        call CUT
9:      EPILOGUE

ENTRY(drv_stackBTrack)
        PROLOGUE
        mov dword ptr LOCAL(0), 0       // results written
        mov dword ptr [edi + 8], 0
        mov dword ptr [edi + 12], 0
        LOAD_LABEL eax, 5f
        call STKB2                      // the older point
        call STACKBTRACK
        mov ecx, LOCAL(0)
        mov [edi + ecx * 4], eax
        inc dword ptr LOCAL(0)
        inc dword ptr [edi + 8]
        call RUNFAIL                    // first: back into StackBTrack; second: the older point
5:      pop ebp
        mov dword ptr [edi + 12], 1
        call POINTS
        mov [edi + 16], eax
        EPILOGUE

ENTRY(drv_trapFailSkipsRecords)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax
        LOAD_LABEL eax, 5f
        call STKB2                      // a point before the trap: survives the catch
        LOAD_LABEL eax, 1f
        call STKTRAP
        LOAD_LABEL eax, 5f
        call STKB2                      // a point inside the trap: dropped by the catch
        LOAD_LABEL eax, 6f             // an ordinary handler record between raise and trap
        push eax
        push dword ptr fs:[0]
        mov fs:[0], esp
        push dword ptr [ebp + 16]
        call TRAPFAIL
1:      pop ebp
        mov [edi], eax
        call GETTRAPTOP
        cmp eax, LOCAL(0)
        sete al
        movzx eax, al
        mov [edi + 4], eax
        call POINTS
        mov [edi + 8], eax
        call CUT
5:      EPILOGUE
6:      mov eax, 1                      // continue search
        ret 16

ENTRY(drv_errorExitRavave)
        PROLOGUE
        LOAD_LABEL eax, 1f
        call STKTRAP
        LOAD_LABEL eax, 2f
        mov [edi + 4], eax
        push eax                        // continuation
        push ebp
        push dword ptr [ebp + 16]       // the code
        jmp ERROREXIT
2:      mov dword ptr [edi], 0          // not reached
        EPILOGUE
1:      pop ebp
        mov [edi], eax
        EPILOGUE

ENTRY(drv_stackBTrack3)
        PROLOGUE
        mov dword ptr LOCAL(0), 0
        LOAD_LABEL eax, 5f
        call STKB2
        push dword ptr [ebp + 16]
        call STACKBTRACK3
        mov ecx, LOCAL(0)
        mov [edi + ecx * 4], eax
        mov eax, fs:[0x14]
        mov eax, [eax + 12]
        mov [edi + ecx * 4 + 8], eax
        inc dword ptr LOCAL(0)
        call RUNFAIL
5:      pop ebp
        EPILOGUE

// out[k] = 1 when EAX equals the operand, else 0.
.macro STORE_EQUAL k, operand
        cmp eax, \operand
        sete al
        movzx eax, al
        mov [edi + 4 * \k], eax
.endm

ENTRY(drv_failPastTrap)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax
        LOAD_LABEL eax, 1f
        call STKB2                      // P
        LOAD_LABEL eax, 9f
        call STKTRAP                    // T, made after P
        call RUNFAIL
1:      pop ebp
        call GETTRAPTOP
        STORE_EQUAL 0, LOCAL(0)
        call POINTS
        mov [edi + 4], eax
        mov eax, LOCAL(0)               // repair a head left pointing below the stack pointer
        mov fs:[0], eax
9:      EPILOGUE

ENTRY(drv_removeTwoTraps)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax
        LOAD_LABEL eax, 9f
        call STKB2                      // P0
        mov eax, fs:[0x14]
        mov LOCAL(2), eax
        mov LOCAL(1), esp               // the mark, below P0 and above T1
        LOAD_LABEL eax, 9f
        call STKTRAP                    // T1: backtrack head P0
        LOAD_LABEL eax, 9f
        call STKB2                      // P1
        LOAD_LABEL eax, 9f
        call STKTRAP                    // T2: backtrack head P1
        LOAD_LABEL eax, 9f
        call STKB2                      // P2
        push dword ptr LOCAL(1)
        call REMOVETRAP
        add esp, 4
        mov eax, esp
        sub eax, LOCAL(1)
        mov [edi + 8], eax
        call GETTRAPTOP
        STORE_EQUAL 0, LOCAL(0)
        mov eax, fs:[0x14]
        STORE_EQUAL 1, LOCAL(2)
        mov eax, LOCAL(0)               // repairs for a failing case
        mov fs:[0], eax
        mov eax, LOCAL(2)
        mov fs:[0x14], eax
        call CUT
9:      EPILOGUE

ENTRY(drv_stkb3)
        PROLOGUE
        mov ebx, [ebp + 16]
        mov dword ptr [edi + 8], 0
        LOAD_LABEL eax, 1f
        mov LOCAL(0), eax
        call STKB3
        mov eax, fs:[0x14]
        mov ecx, [eax + 12]
        mov [edi], ecx
        mov eax, [eax + 8]
        STORE_EQUAL 1, LOCAL(0)
        call RUNFAIL
1:      pop ebp
        mov dword ptr [edi + 8], 1
        call POINTS
        mov [edi + 12], eax
        EPILOGUE

jmpReturnCallee:
        push ebp
        mov ebp, esp
        push 0x77
        call JMPRETURN1
        mov dword ptr [edi], 1          // never reached
        leave
        ret

ENTRY(drv_jmpReturn1)
        PROLOGUE
        mov dword ptr [edi], 0
        mov LOCAL(0), ebp
        mov LOCAL(1), esp
        call jmpReturnCallee
        mov eax, LOCAL(1)
        sub eax, esp
        mov [edi + 4], eax
        mov eax, [esp]
        mov [edi + 8], eax
        mov eax, ebp
        STORE_EQUAL 3, LOCAL(0)
        EPILOGUE

succeedCallee:
        push ebp
        mov ebp, esp
        sub esp, 24
        mov esp, ebp
        jmp SUCCEED

ENTRY(drv_succeedRavave)
        PROLOGUE
        mov dword ptr [edi + 8], 0
        mov LOCAL(0), ebp
        mov LOCAL(1), esp
        call succeedCallee
        mov dword ptr [edi + 8], 1
        mov eax, esp
        STORE_EQUAL 0, LOCAL(1)
        mov eax, ebp
        STORE_EQUAL 1, LOCAL(0)
        EPILOGUE

ENTRY(drv_cutBackTrack)
        PROLOGUE
        LOAD_LABEL eax, 9f
        call STKB2                      // P1
        mov eax, fs:[0x14]
        mov LOCAL(1), eax
        mov LOCAL(0), esp               // the mark: P1 lies at it
        LOAD_LABEL eax, 9f
        call STKB2                      // P2
        LOAD_LABEL eax, 9f
        call STKB2                      // P3
        push dword ptr LOCAL(0)
        call CUTBACKTRACK
        add esp, 4
        call POINTS
        mov [edi], eax
        mov eax, fs:[0x14]
        STORE_EQUAL 1, LOCAL(1)
        lea eax, [ebp - 12]
        push eax                        // a mark above P1
        call CUTBACKTRACK
        add esp, 4
        call POINTS
        mov [edi + 8], eax
9:      EPILOGUE

ENTRY(drv_getBackTrack)
        PROLOGUE
        call GETBACKTRACK
        sub eax, esp
        mov [edi], eax
        EPILOGUE

ENTRY(drv_stackTrap)
        PROLOGUE
        mov dword ptr [edi], 0
        call GETTRAPTOP
        mov LOCAL(0), eax
        mov eax, fs:[0x14]
        mov LOCAL(2), eax
        mov LOCAL(1), esp
        call STACKTRAP
        test eax, eax
        jnz 1f
        inc dword ptr [edi]
        LOAD_LABEL eax, 9f
        call STKB2                      // a point inside the trap: dropped by the catch
        push dword ptr [ebp + 16]
        call TRAPFAIL
1:      mov [edi + 4], eax
        mov eax, esp
        sub eax, LOCAL(1)
        mov [edi + 12], eax
        call GETTRAPTOP
        STORE_EQUAL 2, LOCAL(0)
        mov eax, fs:[0x14]
        STORE_EQUAL 4, LOCAL(2)
9:      EPILOGUE

ENTRY(drv_allocTemp)
        PROLOGUE
        mov LOCAL(0), esp
        push dword ptr [ebp + 16]
        call ALLOCTEMP
        mov [edi], eax
        mov ecx, LOCAL(0)
        sub ecx, eax
        mov [edi + 8], ecx
        cmp eax, esp
        sete al
        movzx eax, al
        mov [edi + 4], eax
        EPILOGUE

ENTRY(drv_faultPastRecord)
        PROLOGUE
        call GETTRAPTOP
        mov LOCAL(0), eax
        mov eax, fs:[0x14]
        mov LOCAL(1), eax
        LOAD_LABEL eax, 1f
        call STKTRAP
        LOAD_LABEL eax, 6f              // an ordinary handler record between fault and trap
        push eax
        push dword ptr fs:[0]
        mov fs:[0], esp
        mov eax, 7
        xor ecx, ecx
        cdq
        idiv ecx
        mov dword ptr [edi], 0          // not reached
        EPILOGUE
1:      pop ebp                         // only EBP is kept at a catch
        mov esi, [ebp + 8]
        mov edi, [ebp + 12]
        mov [edi], eax
        call GETTRAPTOP
        STORE_EQUAL 1, LOCAL(0)
        mov eax, fs:[0x14]
        STORE_EQUAL 2, LOCAL(1)
        EPILOGUE
6:      mov eax, 1                      // continue search
        ret 16

ENTRY(drv_fpuAfterFault)
        PROLOGUE
        mov word ptr LOCAL(0), 0x027F
        fldcw LOCAL(0)
        fld1
        fld1
        fld1
        LOAD_LABEL eax, 1f
        call STKTRAP
        mov eax, 7
        xor ecx, ecx
        cdq
        idiv ecx
        EPILOGUE
1:      pop ebp
        mov esi, [ebp + 8]
        mov edi, [ebp + 12]
        mov dword ptr LOCAL(0), 0
        fnstcw LOCAL(0)
        mov eax, LOCAL(0)
        mov [edi], eax
        xor eax, eax
        fnstsw ax
        mov [edi + 4], eax
        fnstenv LOCAL(15)
        movzx eax, word ptr LOCAL(13)
        mov [edi + 8], eax
        fninit
        EPILOGUE

        .section .note.GNU-stack,"",@progbits
