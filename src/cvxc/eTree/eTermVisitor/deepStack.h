// Room for deep walks: a walker that must recurse through the virtual calls of a pass (so it
// cannot keep an explicit stack of its own) calls `deepStack::call` at each level. The body runs
// in place while the current stack has room, and otherwise on a fresh stack segment of the same
// thread, so terms as deep as the parser accepts are walked on any stack.
#pragma once

#include <cstdint>
#include <utility>

namespace cvx::compiler::eTree::deepStack {

// The lowest address this thread's walks may reach before they switch to a segment (0 until the
// thread's first question); asked at every level of every deep walk, so read without a call.
extern constinit thread_local std::uintptr_t stackLimit;

// Learns this thread's stack limit (the first question of the thread).
std::uintptr_t learnStackLimit();

// True while the current stack (or segment) has at least the safety margin left below here.
inline bool hasRoom() {
  std::uintptr_t limit = stackLimit;
  if (limit == 0) [[unlikely]]
    limit = learnStackLimit();
  char here;
  return reinterpret_cast<std::uintptr_t>(&here) > limit;
}

// Runs body(argument) on a fresh stack segment of this thread and returns when it returns; an
// exception raised inside is raised again here.
void runOnNewSegment(void (*body)(void*), void* argument);

template <class Body> void call(Body&& body) {
  if (hasRoom()) {
    body();
    return;
  }
  runOnNewSegment([](void* p) { (*static_cast<std::remove_reference_t<Body>*>(p))(); }, &body);
}

} // namespace cvx::compiler::eTree::deepStack
