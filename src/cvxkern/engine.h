// Backtrack points, trap frames, cuts and failure: the per-thread chains that compiled code and the
// libraries use. Both chain heads live in the thread block (fs:[0x00] traps, fs:[0x14] backtrack
// points); the records live on the machine stack.
//
// The register-convention entries (Stkb2 ... ErrorExit_Ravave) are for generated code and
// assembly. C++ code uses RunInTrap, which runs a callback inside a trap frame: a trap unwinds like
// longjmp, so the callback must hold no object that needs destruction. The forms StackTrap,
// StackBTrack and StackBTrack3 leave words on their caller's stack and return twice; only
// assembly or code that keeps a frame pointer and pushes nothing may call them.
//
// A thread calls ThreadAttachCurrent (heap.h) before it uses any of these: the chains live in its
// thread block, which a new thread does not have yet.
#pragma once

#include "cvxkern/kernelTypes.h"

#define CVX_KERNEL_ENTRY(name) __asm__("cvxk_" #name)

namespace cvx::kernel {

// --- register-convention entries (addresses only; see the kernel's export table) ---
void Stkb2() CVX_KERNEL_ENTRY(Stkb2);     // EAX = resume address
void Stkb3() CVX_KERNEL_ENTRY(Stkb3);     // EAX = resume address, EBX = cursor address
void StkTrap() CVX_KERNEL_ENTRY(StkTrap); // EAX = catch address
[[noreturn]] void Run_Fail() CVX_KERNEL_ENTRY(Run_Fail);
void Cut_Ravave() CVX_KERNEL_ENTRY(Cut_Ravave); // drops points below the caller's EBP
void Succeed_Ravave() CVX_KERNEL_ENTRY(Succeed_Ravave);
void JmpReturn1() CVX_KERNEL_ENTRY(JmpReturn1);
void ErrorExit_Ravave() CVX_KERNEL_ENTRY(ErrorExit_Ravave);
void CVX_CDECL LocalCut2(unsigned char* mark) CVX_KERNEL_ENTRY(LocalCut2);

// --- forms for ordinary functions ---
trapInfo_interface* CVX_CDECL StackTrap() CVX_KERNEL_ENTRY(StackTrap) __attribute__((returns_twice));
void CVX_CDECL RemoveTrap(unsigned char* mark) CVX_KERNEL_ENTRY(RemoveTrap);
[[noreturn]] void CVX_CDECL TrapFail(const trapInfo_interface* error) CVX_KERNEL_ENTRY(TrapFail);
bool CVX_CDECL StackBTrack() CVX_KERNEL_ENTRY(StackBTrack) __attribute__((returns_twice));
bool CVX_STDCALL StackBTrack3(void** cursor) CVX_KERNEL_ENTRY(StackBTrack3) __attribute__((returns_twice));
void CVX_CDECL CutBackTrack(unsigned char* mark) CVX_KERNEL_ENTRY(CutBackTrack);
unsigned char* CVX_CDECL GetSP() CVX_KERNEL_ENTRY(GetSP);
unsigned char* CVX_CDECL GetBackTrack() CVX_KERNEL_ENTRY(GetBackTrack);
TBackTrackBlock* CVX_STDCALL GetBackTrackTop() CVX_KERNEL_ENTRY(GetBackTrackTop);
void CVX_STDCALL SetBackTrackTop(TBackTrackBlock* top) CVX_KERNEL_ENTRY(SetBackTrackTop);
TBackTrackBlock* CVX_STDCALL GetTrapTop() CVX_KERNEL_ENTRY(GetTrapTop);
void CVX_STDCALL SetTrapTop(TBackTrackBlock* top) CVX_KERNEL_ENTRY(SetTrapTop);
// n bytes on the caller's stack, 16-aligned; the caller's stack pointer is left at the block.
void* CVX_STDCALL AllocTemp(std::uint32_t n) CVX_KERNEL_ENTRY(AllocTemp);

std::uint32_t CVX_STDCALL GetBackTrackPoints();
// Repairs the fact cursors of pending backtrack points after `item` was unlinked through `link`.
void CVX_CDECL CheckRetract(void* item, void* link);

// The structured-exception handler of every trap frame.
int CVX_STDCALL traphandler(void* exceptionRecord, void* frame, void* context, void* dispatcher);

// Runs callback(argument) inside a trap frame. Returns null when it returned, or the error that an
// error raised inside it carried to the trap. Backtrack points that the callback left are dropped.
trapInfo_interface* CVX_CDECL RunInTrap(void (*callback)(void*), void* argument) CVX_KERNEL_ENTRY(RunInTrap);

// How a callback run by RunContained ended.
enum class ContainedEnd : int { returned = 0, failed = 1, raised = 2, escaped = 3 };

// Runs callback(argument) behind a backtrack point and a trap frame of its own: a failure past
// the callback's own points and an error (also one from a processor exception) end the call
// there instead of resuming older points or traps. Both chains are as on entry afterwards.
int CVX_CDECL RunContained(void (*callback)(void*), void* argument) CVX_KERNEL_ENTRY(RunContained);

// RunContained inside a structured guard, so that not even an exception that no trap may take
// (failure with a cleared backtrack chain) leaves the callback: escaped when the guard took one.
// For code the kernel calls on a program's behalf (the exception hook, finalisers).
ContainedEnd runContained(void (*callback)(void*), void* argument);

} // namespace cvx::kernel
