// Stack segments for deep walks: each thread learns its own stack's lower end once, and a walk
// that comes within the margin of it continues on a segment (mapped memory, kept for reuse) that
// the thread switches to and back from; the segment's lower end then becomes the limit.
#include "cvxc/eTree/eTermVisitor/deepStack.h"

#include "platform/stackSegments.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::compiler::eTree::deepStack {
namespace {

constexpr std::size_t segmentSize = std::size_t(4) << 20;
constexpr std::size_t margin = std::size_t(128) << 10;

struct threadStack {
  std::vector<void*> freeSegments;

  ~threadStack() {
    for (void* s : freeSegments) platform::releaseStackSegment(s, segmentSize);
  }
};

thread_local threadStack current;

std::uintptr_t threadStackLimit() {
  const platform::stackBounds stack = platform::currentThreadStack();
  if (stack.low == 0 || stack.size <= 2 * margin) {
    // Unknown bounds: allow one margin below the first walk's own frame.
    char here;
    return reinterpret_cast<std::uintptr_t>(&here) - margin;
  }
  return stack.low + margin;
}

[[gnu::noinline]] void* takeSegment() {
  if (!current.freeSegments.empty()) {
    void* s = current.freeSegments.back();
    current.freeSegments.pop_back();
    return s;
  }
  return platform::mapStackSegment(segmentSize);
}

} // namespace

constinit thread_local std::uintptr_t stackLimit = 0;

std::uintptr_t learnStackLimit() {
  stackLimit = threadStackLimit();
  return stackLimit;
}

void runOnNewSegment(void (*body)(void*), void* argument) {
  // Back on the caller's stack (also when the body raised): its limit again, the segment kept.
  struct segmentInUse {
    void* memory = takeSegment();
    std::uintptr_t outerLimit = stackLimit;
    ~segmentInUse() {
      stackLimit = outerLimit;
      current.freeSegments.push_back(memory);
    }
  } segment;
  stackLimit = reinterpret_cast<std::uintptr_t>(segment.memory) + margin;
  platform::runOnStackSegment(segment.memory, segmentSize, body, argument);
}

} // namespace cvx::compiler::eTree::deepStack
