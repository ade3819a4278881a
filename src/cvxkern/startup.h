// Program and library start-up and shut-down: the kernel's load-time set-up (collector, thread
// block, exception dispatch, exception-log level), the unit initialisation entries that start-up
// objects call, running goals inside the outermost handler that reports escaping errors, and the
// application exit code.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::kernel {

using Goal = std::uint32_t(CVX_STDCALL*)();

// The FPU control word of every goal: 64-bit precision, round to nearest, invalid operation,
// zero divide and overflow unmasked.
inline constexpr std::uint16_t kGoalFpuControlWord = 0x0372;

// Runs the kernel's process-attach work once (also run automatically when the program starts).
void KernelProcessAttach();

std::uint32_t CVX_STDCALL KernelUnitInitialization(ModuleHandle module);
std::uint32_t CVX_STDCALL KernelUnitInitialization2(ModuleHandle module, bool dynamic);
bool CVX_STDCALL LastKernelUnitIsDynamic();
std::uint32_t CVX_STDCALL ExeInitialization();
std::uint32_t CVX_STDCALL RunGoal(Goal goal);
std::uint32_t CVX_STDCALL RunTrappedProgramWithDiagnostics(Goal goal);
void CVX_STDCALL SetApplicationExitCode(std::uint32_t code);
std::uint32_t CVX_STDCALL GetExitCode();
[[noreturn]] void CVX_STDCALL ExeTermination(std::uint32_t exitCode);
void CVX_STDCALL KernelUnitTermination(ModuleHandle module);
void CVX_STDCALL Run_Succeed();
void CVX_STDCALL FPU_Initialization();
ModuleHandle CVX_STDCALL GetHinstanceFromWinMain();
// The program loader records the executable's image here (null until then).
void SetExecutableModule(ModuleHandle module);
// Called by ExeTermination after the finalisers, right before the process ends: the program
// loader tells the program's DLLs that the process detaches. Null (the default) for none.
void SetProcessEndNotification(void (*notify)());

// Calls a compiled event handler in the compiled convention and returns the result it stored.
std::int32_t CVX_STDCALL CallEventHandler7(void* handler, void* object, std::int32_t value,
                                           void* data) __asm__("cvxk_CallEventHandler7");

// Entries that generated code calls by the names of its run-time routine table.
void Call() __asm__("cvxk_Call");                     // profiler entry at predicate entry
void Call7() __asm__("cvxk_Call7");                   // profiler exit; pushes the entry address
void CallMinProfile() __asm__("cvxk_CallMinProfile"); // count-only profiler entry
void allocastack() __asm__("cvxk_allocastack");       // EAX = frame size; stack probe
// After a real division: raises an exception of the division that the control word unmasks and
// that the processor left pending (an emulator delivers none); every register and the x87 stack
// are kept.
void CheckRealStatus() __asm__("cvxk_CheckRealStatus");

} // namespace cvx::kernel
