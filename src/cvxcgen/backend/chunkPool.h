// TPool: the chunk pool that holds the raw bytes of a segment. Bytes are appended into chunks of
// a fixed size (16 KB by default) and never move once written, so a growing section is never
// copied; reads and patches at an offset walk the chunks and may span a chunk border.
#pragma once

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/littleEndian.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::cgen {

class TPool {
public:
  static constexpr uint32_t defaultChunkSize = 0x4000;

  // A chunk size of 0 means the default.
  explicit TPool(uint32_t chunkSize = defaultChunkSize);
  // A pool whose first chunk is `firstChunk`, room for the chunk size rounded up to a multiple of
  // 4 that the caller keeps alive as long as the pool (its content does not matter). A small
  // section made with its room beside it then needs no allocation of its own.
  TPool(uint32_t chunkSize, std::byte* firstChunk);
  // A first chunk lent by the caller that already holds the pool's first `used` bytes (not 0): room
  // for `used` rounded up to a multiple of 4 (what lies beyond `used` does not matter). The chunk size is
  // `used`: the pool is then as if made with that chunk size and room and written `used` bytes.
  struct filledChunk {
    std::byte* data;
    uint32_t used;
  };
  explicit TPool(filledChunk first)
      : first_{first.data, (first.used + 3u) & ~3u, first.used}, lentFirst_(first.data),
        chunkSize_(first.used), size_(first.used) {
    if (first.used == 0) [[unlikely]]
      refuseEmptyFirstChunk();
  }
  ~TPool();
  TPool(const TPool&) = delete;
  TPool& operator=(const TPool&) = delete;

  // Writes of 1, 2 and 4 bytes never split: when fewer bytes are free the value starts a new
  // chunk. A block write fills the current chunk and continues in new ones.
  void writeByte(uint8_t value) { *reserveContiguous(1) = std::byte(value); }
  void writeWord(uint16_t value) { storeLittle16(reserveContiguous(2), value); }
  void writeDword(uint32_t value) { storeLittle32(reserveContiguous(4), value); }
  void writeBlock(std::span<const std::byte> bytes);
  // The UTF-16 units, little-endian, and a 0 unit: the same bytes as a writeWord for each.
  void writeWideString(std::u16string_view text);
  // Advances over n bytes that read as 0 (they are written so: chunk memory is not zeroed when a
  // chunk is made, as most of it is written over).
  void skip(uint32_t n);

  uint8_t readByte(uint32_t offset) const;
  uint16_t readWord(uint32_t offset) const;
  uint32_t readDword(uint32_t offset) const;
  void readBytes(uint32_t offset, std::span<std::byte> out) const;
  void patchByte(uint32_t offset, uint8_t value);
  void patchDword(uint32_t offset, uint32_t value);
  void patchBytes(uint32_t offset, std::span<const std::byte> bytes);

  // Adds values to dwords at offsets given one after another (an object file's fix-ups, which
  // come in the order they were emitted): rising offsets walk the chunks once, a lower one starts
  // the walk again, and a dword across a chunk border takes the general patch.
  class dwordAdder {
  public:
    explicit dwordAdder(TPool& pool) : pool_(pool) {}
    // The dword at `offset` (which the pool holds whole) becomes its value plus `addend`, modulo 2^32.
    void add(uint32_t offset, uint32_t addend);

  private:
    TPool& pool_;
    size_t chunk_ = 0;   // the chunk the last offset lay in
    uint32_t start_ = 0; // where it starts
  };

  // Removes the last n bytes; removed bytes read as 0 if the pool grows over them again.
  void truncate(uint32_t n);
  // Drops every chunk; the chunk size stays.
  void reset();

  uint32_t size() const { return size_; }
  uint32_t chunkSize() const { return chunkSize_; }
  size_t chunkCount() const { return first_.data ? 1 + laterCount() : 0; }
  // The used bytes of each chunk, in order: every chunk in full but the last.
  template <class Visitor> void forEachChunk(Visitor&& visit) const {
    for (size_t i = 0; i < chunkCount(); ++i)
      if (chunk(i).used != 0) visit(std::span<const std::byte>(chunk(i).data, chunk(i).used));
  }

private:
  // Where the bytes [offset, offset + length) are when they lie in one chunk, else null.
  std::byte* contiguousAt(uint32_t offset, uint32_t length) const;
  // Out of line: a unit makes tens of thousands of pools with a filled first chunk.
  [[noreturn, gnu::cold]] static void refuseEmptyFirstChunk();
  // Every chunk's memory is the pool's own (freed with it) but a lent first chunk.
  struct Chunk {
    std::byte* data;
    uint32_t capacity;
    uint32_t used;
  };
  // A chunk after the first (which starts at offset 0) and where it starts.
  struct laterChunk : Chunk {
    uint32_t start; // offset of the chunk's first byte in the pool
  };

  size_t laterCount() const { return later_ ? later_->size() : 0; }
  const Chunk& chunk(size_t i) const { return i == 0 ? first_ : (*later_)[i - 1]; }
  uint32_t chunkStart(size_t i) const { return i == 0 ? 0 : (*later_)[i - 1].start; }
  Chunk& lastChunk() { return laterCount() == 0 ? first_ : later_->back(); }
  const Chunk& lastChunk() const { return laterCount() == 0 ? first_ : later_->back(); }
  uint32_t freeBytes() const { return first_.data ? lastChunk().capacity - lastChunk().used : 0; }
  // Inline: the encoder writes most instructions a byte at a time. A pool without chunks has an
  // empty first chunk of no capacity, so the first write takes the slow path and makes one.
  std::byte* reserveContiguous(uint32_t n) {
    Chunk& chunk = lastChunk();
    if (chunk.capacity - chunk.used < n) [[unlikely]]
      return reserveAfterGrowing(n);
    std::byte* at = chunk.data + chunk.used;
    chunk.used += n;
    size_ += n;
    return at;
  }
  std::byte* reserveAfterGrowing(uint32_t n);
  void grow(uint32_t request);
  void release(const Chunk& chunk) const {
    if (chunk.data != lentFirst_) delete[] chunk.data;
  }
  // Calls visit(chunk bytes, count) over [offset, offset + length), one chunk at a time.
  template <class Visitor> void walk(uint32_t offset, size_t length, Visitor&& visit) const;

  // The chunks in order. The first lies in the pool itself: most pools (a string's own section)
  // never need another, and so make no list (a unit makes tens of thousands of pools).
  Chunk first_{};
  std::unique_ptr<std::vector<laterChunk>> later_;
  std::byte* lentFirst_ = nullptr;
  uint32_t chunkSize_;
  uint32_t size_ = 0;
};

} // namespace cvx::cgen
