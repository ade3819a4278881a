// Assembly drivers that call the kernel's engine routines the way generated code does (register
// conventions, records left on the stack, resumption at labels). Each driver takes the routine
// table (bound by decorated name, as the program loader binds them) and an array of results.
#pragma once

#include <cstdint>

struct EngineRoutines {
  const void* stkb2;              // 0
  const void* stkb3;              // 4
  const void* stkTrap;            // 8
  const void* runFail;            // 12
  const void* cut;                // 16
  const void* localCut2;          // 20
  const void* removeTrap;         // 24
  const void* getBackTrackPoints; // 28
  const void* stackBTrack;        // 32
  const void* trapFail;           // 36
  const void* getSP;              // 40
  const void* jmpReturn1;         // 44
  const void* errorExitRavave;    // 48
  const void* stackBTrack3;       // 52
  const void* getTrapTop;         // 56
  const void* stackTrap;          // 60
  const void* cutBackTrack;       // 64
  const void* getBackTrack;       // 68
  const void* succeedRavave;      // 72
  const void* allocTemp;          // 76
};

extern "C" {
// out: [0] points at start, [1] after two Stkb2, [2] after Run_Fail, [3] resume label reached
// (2 = newest), [4] after Cut_Ravave.
void drv_twoPointsAndFail(const EngineRoutines* r, std::uint32_t* out);
// out: [0] points before, [1] after a Cut_Ravave in a callee whose points are all older (1),
// [2] after Cut_Ravave with no point at all (0).
void drv_cutKeepsOlderPoints(const EngineRoutines* r, std::uint32_t* out);
// out: [0] points after P1,P2; [1] after LocalCut2(mark between) ; [2] esp - mark after it (0);
// [3] points after LocalCut2 with a mark below every point; [4] esp - mark (0); [5] trap head
// restored (1 when equal to the head before the trap); [6] points after dropping P1 (0).
void drv_localCut(const EngineRoutines* r, std::uint32_t* out);
// out: [0] trap head equals head before the trap after RemoveTrap below it (1); [1] points after
// (0, restored from the trap frame); [2] esp - mark (0); [3] trap head unchanged by a RemoveTrap
// with a mark below every trap frame (1); [4] points unchanged (1); [5] esp - mark (0).
void drv_removeTrap(const EngineRoutines* r, std::uint32_t* out);
// out: [0] first StackBTrack result (0), [1] second result (1), [2] times the body ran (2),
// [3] reached the older Stkb2 point after the second failure (1), [4] points at the end (0).
void drv_stackBTrack(const EngineRoutines* r, std::uint32_t* out);
// out: [0] EAX at the catch (the error passed), [1] trap head after the catch equals the head
// before the trap (1), [2] points restored (1 = the point made before the trap survives, the one
// made inside is gone).
void drv_trapFailSkipsRecords(const EngineRoutines* r, std::uint32_t* out, std::uint32_t error);
// Raises `code` through ErrorExit_Ravave in the compiled convention inside a StkTrap trap.
// out: [0] the error object, [1] the continuation address used.
void drv_errorExitRavave(const EngineRoutines* r, std::uint32_t* out, std::uint32_t code);
// out: [0] first StackBTrack3 result (0), [1] second (1), [2] word 3 of the newest point after
// the first return (the cursor address), [3] after the second (the older point's 0).
void drv_stackBTrack3(const EngineRoutines* r, std::uint32_t* out, void** cursor);
// A point, then a trap made after it, then Run_Fail. out: [0] trap head back to the one before
// the trap (1), [1] points after resuming (0). The trap head is repaired before returning.
void drv_failPastTrap(const EngineRoutines* r, std::uint32_t* out);
// P0, mark, T1, P1, T2, P2, then RemoveTrap(mark). out: [0] trap head as before T1 (1),
// [1] backtrack head is P0, from the older frame T1 (1), [2] esp - mark (0).
void drv_removeTwoTraps(const EngineRoutines* r, std::uint32_t* out);
// Stkb3 with EBX = cursor. out: [0] word 3 of the point, [1] word 2 is the resume address (1),
// [2] resumed by Run_Fail (1), [3] points after (0).
void drv_stkb3(const EngineRoutines* r, std::uint32_t* out, void** cursor);
// A callee with a frame and one local returns through JmpReturn1. out: [0] the callee's code
// after the call ran (0), [1] caller's stack pointer before the call minus after (12: return
// address, saved EBP and the local stay), [2] the word at the stack pointer (the local 0x77),
// [3] EBP restored (1).
void drv_jmpReturn1(const EngineRoutines* r, std::uint32_t* out);
// A callee with a frame and locals jumps to Succeed_Ravave with ESP at its saved EBP.
// out: [0] stack pointer as before the call (1), [1] EBP restored (1), [2] returned (1).
void drv_succeedRavave(const EngineRoutines* r, std::uint32_t* out);
// P1, mark, P2, P3, CutBackTrack(mark). out: [0] points after (1), [1] the head is P1 (1),
// [2] points after CutBackTrack with a mark above P1 (0).
void drv_cutBackTrack(const EngineRoutines* r, std::uint32_t* out);
// out: [0] the result of GetBackTrack minus the stack pointer after its return (-4).
void drv_getBackTrack(const EngineRoutines* r, std::uint32_t* out);
// StackTrap, then TrapFail(error) after the first return. out: [0] times StackTrap returned null
// (1), [1] the second result (the error), [2] trap head as before (1), [3] esp - stack pointer
// before StackTrap (0), [4] points as before (1).
void drv_stackTrap(const EngineRoutines* r, std::uint32_t* out, std::uint32_t error);
// AllocTemp(n). out: [0] the block, [1] stack pointer at the block (1), [2] stack pointer before
// the call minus the block.
void drv_allocTemp(const EngineRoutines* r, std::uint32_t* out, std::uint32_t n);
// A trap, an ordinary handler record, then a divide fault. out: [0] the error at the catch,
// [1] trap head as before (1), [2] points as before (1).
void drv_faultPastRecord(const EngineRoutines* r, std::uint32_t* out);
// Control word 0x027F and three values on the x87 stack, then a divide fault inside a trap.
// out: [0] control word at the catch, [1] status word, [2] tag word. Leaves the FPU initialized.
void drv_fpuAfterFault(const EngineRoutines* r, std::uint32_t* out);
}
