// A fixed-size region of term memory with 32-bit addresses, for building terms and type
// descriptors outside the collected heap: host tests, and i386 tests that do not need the
// kernel. Blocks are never freed one by one; the arena drops them all when it goes.
#pragma once

#include "termMemory.h"

#include <memory>
#include <string_view>

namespace cvx::runtime {

class TermArena : public TermAllocator {
public:
  explicit TermArena(std::uint32_t capacity = 1u << 20);
  // An arena whose term addresses are machine addresses (origin 0): only where pointers are
  // 32-bit, for passing its blocks to the run time's exported functions.
  static TermArena atMachineAddresses(std::uint32_t capacity = 1u << 20);

  TermMemory memory() const { return TermMemory(origin_); }
  TermAddress allocate(std::uint32_t bytes) override; // aborts the test run when the arena is full
  // The allocation mark: rewinding to it forgets (and zeroes) every block allocated after it, so
  // that one arena serves many short uses, such as the inputs of a fuzz run.
  std::uint32_t mark() const { return used_; }
  void rewind(std::uint32_t mark);
  // Whether [address, address + bytes) lies in blocks allocated so far.
  bool contains(TermAddress address, std::uint32_t bytes) const {
    return address >= base_ && address - base_ <= used_ && bytes <= used_ - (address - base_);
  }

  // Conveniences for building terms.
  TermAddress words(std::initializer_list<TermWord> values);
  TermAddress text(std::u16string_view text);                    // NUL-terminated UTF-16
  TermAddress text8(std::string_view text);                      // NUL-terminated 8-bit
  TermAddress binary(std::initializer_list<std::uint8_t> bytes); // the address of the data
  TermAddress binary(const std::uint8_t* data, std::uint32_t size);
  TermAddress real(double value);             // an 8-byte block
  TermAddress integer64(std::uint64_t value); // an 8-byte block, low word first
  void set(TermAddress address, std::uint32_t index, TermWord value) {
    memory().setWord(address + 4 * index, value);
  }

private:
  TermArena(std::uint32_t capacity, bool machineAddresses);

  std::unique_ptr<std::uint8_t[]> storage_;
  std::uint32_t capacity_;
  std::uint32_t used_ = 0;
  TermAddress base_;
  std::uintptr_t origin_;
};

} // namespace cvx::runtime
