// Stack segments over POSIX (see stackSegments.h): the thread's bounds from its attributes,
// segments as anonymous mappings without reserved swap, and the switch with ucontext.
#include "platform/stackSegments.h"

#include <exception>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

namespace cvx::platform {

namespace {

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

// Runs the segment's entry and comes back when it returns. Kept apart (and not inlined) so that
// no local of the callers lives across the context switch.
[[gnu::noinline]] void switchTo(segmentRun& run, void* memory, std::size_t bytes) {
  getcontext(&run.segment);
  run.segment.uc_stack.ss_sp = memory;
  run.segment.uc_stack.ss_size = bytes;
  run.segment.uc_link = &run.caller;
  makecontext(&run.segment, segmentEntry, 0);
  starting = &run;
  swapcontext(&run.caller, &run.segment);
}

} // namespace

stackBounds currentThreadStack() {
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  if (low == nullptr) return {};
  return {reinterpret_cast<std::uintptr_t>(low), size};
}

void* mapStackSegment(std::size_t bytes) {
  void* segment =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (segment == MAP_FAILED) throw std::bad_alloc();
  return segment;
}

void releaseStackSegment(void* segment, std::size_t bytes) {
  munmap(segment, bytes);
}

void runOnStackSegment(void* segment, std::size_t bytes, void (*body)(void*), void* argument) {
  segmentRun run{body, argument, nullptr, {}, {}};
  switchTo(run, segment, bytes);
  if (run.raised) std::rethrow_exception(run.raised);
}

} // namespace cvx::platform
