// Stacks of the current thread for walks that outgrow it: where this thread's stack ends, memory
// for further stack segments, and running a function on such a segment (switching there and back
// on the same thread).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

// The lowest address of this thread's stack and its size; {0, 0} when the system does not tell.
struct stackBounds {
  std::uintptr_t low = 0;
  std::size_t size = 0;
};
stackBounds currentThreadStack();

// `bytes` of readable and writable memory for a stack segment, backed only as it is touched;
// throws std::bad_alloc when the system cannot map it. Returned with releaseStackSegment.
void* mapStackSegment(std::size_t bytes);
void releaseStackSegment(void* segment, std::size_t bytes);

// Runs body(argument) on the `bytes` of `segment` as its stack and returns when it returns; an
// exception raised inside is raised again here, on the caller's stack.
void runOnStackSegment(void* segment, std::size_t bytes, void (*body)(void*), void* argument);

} // namespace cvx::platform
