// Asking for memory some time before it is read. To the compiler a prefetch has no effect: a
// function that does nothing but prefetch counts as one without effects, and where the compiler
// sees its body (an inline function, sources compiled in one batch) its calls are dropped with
// the prefetches in them. The empty volatile statement after each request is an effect the
// compiler keeps, and the request with it.
#pragma once

namespace cvx::compiler::eTree {

// Asks for the cache line of `address` into every level of the cache; never reads it.
inline void readAhead(const void* address) {
  __builtin_prefetch(address);
  asm volatile("");
}

// The same into the second-level cache only: for lines read a while later, which in the first
// level would displace the data being worked on in the meantime.
inline void readAheadToSecondLevel(const void* address) {
  __builtin_prefetch(address, 0, 2);
  asm volatile("");
}

} // namespace cvx::compiler::eTree
