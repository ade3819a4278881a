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
}
