// The term arena: bump allocation in one zeroed region.
#include "termArena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cvx::runtime {

namespace {

// Hands out 8-aligned blocks from one fixed buffer by advancing used_, and builds texts, binaries,
// numbers and word blocks on top of allocate. Term addresses are 32-bit numbers counted from
// base_, and origin_ links them to the real storage. Bytes past used_ are kept zero: the text
// builders copy no terminator and rely on this, so rewind has to clear what it gives back.
constexpr TermAddress arenaBase = 0x00100000;

} // namespace

TermArena::TermArena(std::uint32_t capacity) : TermArena(capacity, false) {}

TermArena::TermArena(std::uint32_t capacity, bool machineAddresses)
    : storage_(new std::uint8_t[capacity + 8]()), capacity_(capacity) {
  // Blocks start 8-aligned in both kinds of arena.
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(storage_.get()) + 7) & ~std::uintptr_t{7};
  base_ = machineAddresses ? static_cast<TermAddress>(start) : arenaBase;
  // The distance from a term address to its machine address; with machine addresses base_ equals
  // start, so it is 0.
  origin_ = start - base_;
}

TermArena TermArena::atMachineAddresses(std::uint32_t capacity) {
  if (sizeof(void*) != 4) {
    std::fprintf(stderr, "term arenas at machine addresses need 32-bit pointers\n");
    std::abort();
  }
  return TermArena(capacity, true);
}

TermAddress TermArena::allocate(std::uint32_t bytes) {
  // Rounds up to a multiple of 8: 5 bytes take 8, and 0 bytes take none, so an empty block shares
  // its address with the next one.
  const std::uint32_t size = (bytes + 7) & ~7u;
  if (size > capacity_ - used_) {
    std::fprintf(stderr, "term arena of %u bytes is full\n", capacity_);
    std::abort();
  }
  const TermAddress address = base_ + used_;
  used_ += size;
  return address;
}

void TermArena::rewind(std::uint32_t mark) {
  // Without this test a mark beyond used_ would make the unsigned length below wrap.
  if (mark >= used_) return;
  std::memset(memory().writableBytes(base_ + mark), 0, used_ - mark);
  used_ = mark;
}

TermAddress TermArena::words(std::initializer_list<TermWord> values) {
  const TermAddress address = allocate(static_cast<std::uint32_t>(values.size() * 4));
  std::uint32_t i = 0;
  for (TermWord w : values) set(address, i++, w);
  return address;
}

TermAddress TermArena::text(std::u16string_view text) {
  const TermAddress address = allocate(static_cast<std::uint32_t>((text.size() + 1) * 2));
  std::memcpy(memory().writableBytes(address), text.data(), text.size() * 2);
  return address;
}

TermAddress TermArena::text8(std::string_view text) {
  const TermAddress address = allocate(static_cast<std::uint32_t>(text.size() + 1));
  std::memcpy(memory().writableBytes(address), text.data(), text.size());
  return address;
}

TermAddress TermArena::binary(const std::uint8_t* data, std::uint32_t size) {
  const TermAddress block = allocate(size + 4);
  // The size word counts itself: 3 data bytes store 7 here and fill one 8-byte block.
  memory().setWord(block, size + 4);
  if (size) std::memcpy(memory().writableBytes(block + 4), data, size);
  return block + 4;
}

TermAddress TermArena::binary(std::initializer_list<std::uint8_t> bytes) {
  return binary(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
}

TermAddress TermArena::real(double value) {
  const TermAddress address = allocate(8);
  std::memcpy(memory().writableBytes(address), &value, 8);
  return address;
}

TermAddress TermArena::integer64(std::uint64_t value) {
  const TermAddress address = allocate(8);
  std::memcpy(memory().writableBytes(address), &value, 8);
  return address;
}

} // namespace cvx::runtime
