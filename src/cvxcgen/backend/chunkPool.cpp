// Chunk pool of segment raw data: appending, reading, patching and truncating across chunks.
#include "cvxcgen/backend/chunkPool.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/littleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cvx::cgen {

TPool::TPool(uint32_t chunkSize) : chunkSize_(chunkSize == 0 ? defaultChunkSize : chunkSize) {}

TPool::TPool(uint32_t chunkSize, std::byte* firstChunk) : TPool(chunkSize) {
  lentFirst_ = firstChunk;
}

void TPool::refuseEmptyFirstChunk() {
  throw backendError("a filled first chunk without bytes");
}

TPool::~TPool() {
  reset();
}

void TPool::grow(uint32_t request) {
  // The abandoned tail of the current chunk is not part of the data: every chunk but the last
  // holds exactly its used bytes.
  if (first_.data) lastChunk().capacity = lastChunk().used;
  uint32_t capacity = (std::max(chunkSize_, request) + 3u) & ~3u;
  // Chunk memory is not zeroed: every byte the pool holds is written (skip writes zeros).
  std::byte* data =
      !first_.data && lentFirst_ && request <= chunkSize_ ? lentFirst_ : new std::byte[capacity];
  if (!first_.data) {
    first_ = {data, capacity, 0};
    return;
  }
  if (!later_) later_ = std::make_unique<std::vector<laterChunk>>();
  later_->push_back({{data, capacity, 0}, size_});
}

std::byte* TPool::reserveAfterGrowing(uint32_t n) {
  grow(n);
  Chunk& chunk = lastChunk();
  std::byte* at = chunk.data + chunk.used;
  chunk.used += n;
  size_ += n;
  return at;
}

void TPool::writeBlock(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    if (freeBytes() == 0) grow(0); // blocks continue in chunks of the pool's chunk size
    Chunk& chunk = lastChunk();
    uint32_t part = static_cast<uint32_t>(std::min<size_t>(freeBytes(), bytes.size()));
    std::memcpy(chunk.data + chunk.used, bytes.data(), part);
    chunk.used += part;
    size_ += part;
    bytes = bytes.subspan(part);
  }
}

void TPool::writeWideString(std::u16string_view text) {
  const size_t bytes = 2 * (text.size() + 1);
  // accelerate a text that fits in the current chunk or starts the pool (the usual case: a
  // string's own section is made with room for exactly its text)
  if (!first_.data) grow(static_cast<uint32_t>(bytes));
  if (bytes <= freeBytes()) return storeWideString(reserveContiguous(static_cast<uint32_t>(bytes)), text);
  for (char16_t unit : text) writeWord(unit);
  writeWord(0);
}

void TPool::skip(uint32_t n) {
  while (n != 0) {
    if (freeBytes() == 0) grow(0);
    uint32_t part = std::min(freeBytes(), n);
    std::memset(lastChunk().data + lastChunk().used, 0, part);
    lastChunk().used += part;
    size_ += part;
    n -= part;
  }
}

template <class Visitor> void TPool::walk(uint32_t offset, size_t length, Visitor&& visit) const {
  backendAssert(offset <= size_ && length <= size_ - offset, "pool access beyond the written bytes");
  if (length == 0) return;
  // The chunk that holds the offset: the last one that starts at or before it and is not empty.
  size_t after = 0; // the first chunk that starts after the offset
  for (size_t count = chunkCount(); after < count;) {
    size_t half = (count - after) / 2;
    if (offset < chunkStart(after + half)) {
      count = after + half;
    } else {
      after += half + 1;
    }
  }
  size_t chunkIndex = after - 1;
  offset -= chunkStart(chunkIndex);
  while (offset >= chunk(chunkIndex).used) offset -= chunk(chunkIndex++).used;
  while (length != 0) {
    const Chunk& chunk = this->chunk(chunkIndex++);
    size_t part = std::min<size_t>(chunk.used - offset, length);
    visit(chunk.data + offset, part);
    length -= part;
    offset = 0;
  }
}

void TPool::readBytes(uint32_t offset, std::span<std::byte> out) const {
  std::byte* to = out.data();
  walk(offset, out.size(), [&](std::byte* from, size_t n) {
    std::memcpy(to, from, n);
    to += n;
  });
}

void TPool::patchBytes(uint32_t offset, std::span<const std::byte> bytes) {
  const std::byte* from = bytes.data();
  walk(offset, bytes.size(), [&](std::byte* to, size_t n) {
    std::memcpy(to, from, n);
    from += n;
  });
}

uint8_t TPool::readByte(uint32_t offset) const {
  std::byte value[1];
  readBytes(offset, value);
  return std::to_integer<uint8_t>(value[0]);
}

uint16_t TPool::readWord(uint32_t offset) const {
  std::byte value[2];
  readBytes(offset, value);
  return static_cast<uint16_t>(std::to_integer<uint16_t>(value[0]) | std::to_integer<uint16_t>(value[1])
                                                                         << 8);
}

std::byte* TPool::contiguousAt(uint32_t offset, uint32_t length) const {
  if (offset > size_ || length > size_ - offset) return nullptr; // the walk reports it
  // accelerate a pool of one chunk, and a place in the last chunk (where most fix-ups are)
  const Chunk& last = lastChunk();
  const uint32_t lastStart = laterCount() == 0 ? 0 : later_->back().start;
  if (offset >= lastStart && offset - lastStart + length <= last.used)
    return last.data + (offset - lastStart);
  if (laterCount() == 0) return nullptr;
  std::byte* at = nullptr;
  walk(offset, length, [&](std::byte* from, size_t n) { at = n == length ? from : nullptr; });
  return at;
}

uint32_t TPool::readDword(uint32_t offset) const {
  if (const std::byte* at = contiguousAt(offset, 4)) return loadLittle32(at);
  std::byte value[4];
  readBytes(offset, value);
  return loadLittle32(value);
}

void TPool::patchByte(uint32_t offset, uint8_t value) {
  std::byte bytes[1] = {std::byte(value)};
  patchBytes(offset, bytes);
}

void TPool::patchDword(uint32_t offset, uint32_t value) {
  if (std::byte* at = contiguousAt(offset, 4)) return storeLittle32(at, value);
  std::byte bytes[4];
  storeLittle32(bytes, value);
  patchBytes(offset, bytes);
}

void TPool::dwordAdder::add(uint32_t offset, uint32_t addend) {
  if (offset < start_) {
    chunk_ = 0;
    start_ = 0;
  }
  const size_t count = pool_.chunkCount();
  while (chunk_ + 1 < count && offset - start_ >= pool_.chunk(chunk_).used) {
    start_ += pool_.chunk(chunk_).used;
    ++chunk_;
  }
  if (chunk_ < count && offset - start_ <= pool_.chunk(chunk_).used &&
      pool_.chunk(chunk_).used - (offset - start_) >= 4) {
    std::byte* at = pool_.chunk(chunk_).data + (offset - start_);
    return storeLittle32(at, loadLittle32(at) + addend);
  }
  pool_.patchDword(offset, pool_.readDword(offset) + addend); // across a border; the walk checks the range
}

void TPool::truncate(uint32_t n) {
  backendAssert(n <= size_, "truncation by more bytes than were written");
  size_ -= n;
  while (n != 0) {
    Chunk& last = lastChunk();
    if (n > last.used) {
      n -= last.used;
      release(later_->back());
      later_->pop_back(); // n <= size_, so the first chunk is never the one dropped here
      lastChunk().capacity = lastChunk().used;
      continue;
    }
    std::memset(last.data + last.used - n, 0, n);
    last.used -= n;
    n = 0;
  }
}

// A lent first chunk is used again when the pool grows again.
void TPool::reset() {
  if (first_.data) release(first_);
  if (later_)
    for (const Chunk& chunk : *later_) release(chunk);
  first_ = Chunk{};
  later_.reset();
  size_ = 0;
}

} // namespace cvx::cgen
