// Threads that a program starts: each runs its routine with a thread block of its own (attached
// through the start hook, which the kernel sets so that the thread is also known to the collector)
// and releases the block when the routine returns, so that the blocks' observers see the thread
// begin and end. A started thread is named by a handle, a small number of its own (never an
// address): waiting, reading the exit code and closing take it and refuse any other number.
#pragma once

#include <cstdint>

namespace cvx::platform {

using ThreadRoutine = std::uint32_t(__attribute__((stdcall)) *)(void* argument);

inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
inline constexpr std::uint32_t kThreadStillActive = 259;

enum class ThreadWait { ended, timedOut, unknownHandle };

// Called first on every started thread; it must attach the thread's block. Without one the
// thread attaches its block itself.
void setThreadStartHook(void (*hook)());

// Starts `routine(argument)` on a new thread with at least `stackSize` bytes of stack (0: the
// default). Returns the thread's handle and sets `threadId` (when not null) to its identifier,
// or returns 0 when the system cannot start a thread.
std::uint32_t startThread(ThreadRoutine routine, void* argument, std::uint32_t stackSize,
                          std::uint32_t* threadId);
// Waits at most `milliseconds` (kWaitForever: without limit) until the thread has ended.
ThreadWait waitForThread(std::uint32_t handle, std::uint32_t milliseconds);
// The routine's result, or kThreadStillActive while it runs; false for an unknown handle.
bool threadExitCode(std::uint32_t handle, std::uint32_t* code);
// Gives up the handle (the thread runs on); false for an unknown handle.
bool closeThreadHandle(std::uint32_t handle);

} // namespace cvx::platform
