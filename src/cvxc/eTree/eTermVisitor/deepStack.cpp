// Stack segments for deep walks: each thread learns its own stack's lower end once, and a walk
// that comes within the margin of it continues on a segment (mapped memory, kept for reuse) that
// the thread switches to and back from; the segment's lower end then becomes the limit.
#include "cvxc/eTree/eTermVisitor/deepStack.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <vector>

namespace cvx::compiler::eTree::deepStack {
namespace {

constexpr std::size_t segmentSize = std::size_t(4) << 20;
constexpr std::size_t margin = std::size_t(128) << 10;

struct threadStack {
  std::vector<void*> freeSegments;

  ~threadStack() {
    for (void* s : freeSegments) munmap(s, segmentSize);
  }
};

thread_local threadStack current;

std::uintptr_t threadStackLimit() {
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  if (low == nullptr || size <= 2 * margin) {
    // Unknown bounds: allow one margin below the first walk's own frame.
    char here;
    return reinterpret_cast<std::uintptr_t>(&here) - margin;
  }
  return reinterpret_cast<std::uintptr_t>(low) + margin;
}

[[gnu::noinline]] void* takeSegment() {
  if (!current.freeSegments.empty()) {
    void* s = current.freeSegments.back();
    current.freeSegments.pop_back();
    return s;
  }
  void* s =
      mmap(nullptr, segmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (s == MAP_FAILED) throw std::bad_alloc();
  return s;
}

struct segmentRun {
  void (*body)(void*);
  void* argument;
  std::exception_ptr raised;
  ucontext_t caller;
  ucontext_t segment;
};

thread_local segmentRun* starting = nullptr;

void segmentEntry() {
  segmentRun* run = starting;
  try {
    run->body(run->argument);
  } catch (...) {
    run->raised = std::current_exception();
  }
  // Returning resumes `caller` through uc_link.
}

// Runs the segment's entry on `memory` and comes back when it returns. Kept apart (and not
// inlined) so that no local of the callers lives across the context switch.
[[gnu::noinline]] void runOn(segmentRun& run, void* memory) {
  getcontext(&run.segment);
  run.segment.uc_stack.ss_sp = memory;
  run.segment.uc_stack.ss_size = segmentSize;
  run.segment.uc_link = &run.caller;
  makecontext(&run.segment, segmentEntry, 0);
  starting = &run;
  swapcontext(&run.caller, &run.segment);
}

} // namespace

constinit thread_local std::uintptr_t stackLimit = 0;

std::uintptr_t learnStackLimit() {
  stackLimit = threadStackLimit();
  return stackLimit;
}

void runOnNewSegment(void (*body)(void*), void* argument) {
  void* memory = takeSegment();
  segmentRun run{body, argument, nullptr, {}, {}};
  const std::uintptr_t outerLimit = stackLimit;
  stackLimit = reinterpret_cast<std::uintptr_t>(memory) + margin;
  runOn(run, memory);
  stackLimit = outerLimit;
  current.freeSegments.push_back(memory);
  if (run.raised) std::rethrow_exception(run.raised);
}

} // namespace cvx::compiler::eTree::deepStack
