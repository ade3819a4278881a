// The types of the run time's exported interface: term words, the opaque type library and the
// term memory of the process (machine addresses), with the collected heap as term allocator.
#pragma once

#include "cvxkern/kernel.h"
#include "runtimeCore/termMemory.h"

namespace cvx::runtime {

struct rTypeLibrary; // a type descriptor followed by the libraries of its type arguments

inline TermAddress addressOf(const void* p) {
  return static_cast<TermAddress>(reinterpret_cast<std::uintptr_t>(p));
}
inline TermMemory processMemory() {
  return TermMemory(0);
}

// Allocates scanned blocks on the collected heap in one memory-profile context.
class HeapTermAllocator : public TermAllocator {
public:
  explicit HeapTermAllocator(std::uint32_t context) : context_(context) {}
  TermAddress allocate(std::uint32_t bytes) override {
    return addressOf(kernel::AllocHeapWithContext(bytes, context_, 0));
  }
  TermAddress allocatePointerFree(std::uint32_t bytes) override;
  TermAddress allocateWithMask(std::uint32_t mask, std::uint32_t bytes) override;
  TermAddress sharedWord(std::uint32_t value) override;
  TermAddress symbol(std::u16string_view text) override;
  void typeLibraryWritten(TermAddress library) override;

private:
  std::uint32_t context_;
};

} // namespace cvx::runtime
