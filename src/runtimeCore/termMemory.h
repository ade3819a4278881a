// Access to 32-bit term memory. Terms, type descriptors and type libraries are blocks of 32-bit
// words addressed by 32-bit addresses. In the i386 run time an address is the machine address
// (origin 0); in host tests the blocks live in a TermArena whose addresses are offsets from an
// origin. The term algorithms of the portable core read memory only through TermMemory and
// allocate only through TermAllocator, so they run the same in both worlds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace cvx::runtime {

using TermWord = std::uint32_t;
using TermAddress = std::uint32_t;

class TermMemory {
public:
  // `origin` is the machine address that term address 0 stands for.
  explicit TermMemory(std::uintptr_t origin = 0) : origin_(origin) {}

  const std::uint8_t* bytes(TermAddress address) const {
    return reinterpret_cast<const std::uint8_t*>(origin_ + address);
  }
  std::uint8_t* writableBytes(TermAddress address) const {
    return reinterpret_cast<std::uint8_t*>(origin_ + address);
  }
  TermWord word(TermAddress address) const {
    TermWord w;
    std::memcpy(&w, bytes(address), sizeof w);
    return w;
  }
  // Word i of the block at `address`.
  TermWord word(TermAddress address, std::uint32_t index) const { return word(address + 4 * index); }
  std::uint16_t half(TermAddress address) const {
    std::uint16_t h;
    std::memcpy(&h, bytes(address), sizeof h);
    return h;
  }
  void setWord(TermAddress address, TermWord value) const {
    std::memcpy(writableBytes(address), &value, sizeof value);
  }
  // The NUL-terminated UTF-16 text at `address`.
  std::u16string_view text(TermAddress address) const {
    const auto* p = reinterpret_cast<const char16_t*>(bytes(address));
    std::size_t n = 0;
    while (p[n] != 0) ++n;
    return {p, n};
  }
  // The NUL-terminated 8-bit text at `address`.
  std::string_view text8(TermAddress address) const { return reinterpret_cast<const char*>(bytes(address)); }

private:
  std::uintptr_t origin_;
};

// Allocation of blocks in term memory (the collected heap in the run time).
class TermAllocator {
public:
  virtual ~TermAllocator() = default;
  // A zeroed block of `bytes` bytes, 4-aligned.
  virtual TermAddress allocate(std::uint32_t bytes) = 0;
  // A zeroed block that the collector need not scan (texts, numbers, binary data).
  virtual TermAddress allocatePointerFree(std::uint32_t bytes) { return allocate(bytes); }
  // A zeroed term block whose words the collector scans by the functor's pointer mask
  // (0: none, 0xFFFF: all, otherwise bit i marks word i).
  virtual TermAddress allocateWithMask(std::uint32_t mask, std::uint32_t bytes) {
    (void)mask;
    return allocate(bytes);
  }
  // The address of a shared read-only word holding `value` (0 to 256: empty list, argument-less
  // functors, the empty binary's data), where the memory has such a table; 0 otherwise.
  virtual TermAddress sharedWord(std::uint32_t value) {
    (void)value;
    return 0;
  }
  // The interned symbol of a text, where a symbol table serves this memory; 0 otherwise, and
  // the caller stores a copy of the text.
  virtual TermAddress symbol(std::u16string_view text) {
    (void)text;
    return 0;
  }
  // Told of each type library whose address a writer puts into its output (that of a value of
  // the universal type or of a fact database), so that the memory's readers may take it back.
  virtual void typeLibraryWritten(TermAddress library) { (void)library; }
};

} // namespace cvx::runtime
