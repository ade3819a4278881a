// Storage access of an open database and the block allocator with its free lists. Every access
// names a block position and an offset in it: in a file they must lie inside the blocks region
// below `storageEnd`; in the memory place the position is a checked handle. Sizes above 1024 are
// rounded to multiples of 256 in files of versions 700 and 303.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

#include <algorithm>
#include <cstring>

namespace cvx::chain {

// A handle is the block's index plus one, so 0 can mean "no block". The handle released last is
// reused first, and its block is zero-filled again just like a new one.
std::uint32_t memoryBlocks::allocate(std::uint32_t size) {
  std::uint32_t handle;
  if (!freeHandles_.empty()) {
    handle = freeHandles_.back();
    freeHandles_.pop_back();
    blocks_[handle - 1].assign(size, 0);
  } else {
    blocks_.emplace_back(size, 0);
    handle = static_cast<std::uint32_t>(blocks_.size());
  }
  return handle;
}

// Frees the bytes but keeps the slot, because erasing it would shift the handles of later blocks.
// An unknown handle is ignored.
void memoryBlocks::release(std::uint32_t handle) {
  if (handle == 0 || handle > blocks_.size()) return;
  blocks_[handle - 1].clear();
  blocks_[handle - 1].shrink_to_fit();
  freeHandles_.push_back(handle);
}

// The empty test matters when n is 0: without it a released handle would still pass the range
// check. The sum is taken in 64 bits so that a huge offset cannot wrap back into range.
std::uint8_t* memoryBlocks::at(std::uint32_t handle, std::uint32_t offset, std::uint32_t n) {
  if (handle == 0 || handle > blocks_.size()) raise(invalidRefVal);
  auto& block = blocks_[handle - 1];
  if (std::uint64_t(offset) + n > block.size() || block.empty()) raise(invalidRefVal);
  return block.data() + offset;
}

// Returns 0 for an unknown or released handle, which lets fits answer false for any n above 0
// without raising.
std::uint32_t memoryBlocks::sizeOf(std::uint32_t handle) const {
  return handle == 0 || handle > blocks_.size() ? 0 : static_cast<std::uint32_t>(blocks_[handle - 1].size());
}

// The position must itself be at or above the first block, and the end must not pass storageEnd.
// In 32 bits, position 0xFFFFFFF0 plus offset 0x20 would wrap to 0x10; the 64-bit sum avoids that.
// The other accessors repeat the same checks in the same order.
void database::read(std::uint32_t pos, std::uint32_t offset, void* buffer, std::uint32_t n) {
  if (h.placeKind == memoryPlace) {
    std::memcpy(buffer, memory_.at(pos, offset, n), n);
    return;
  }
  if (h.placeKind != filePlace) raise(writeRoTransaction);
  if (!pages_) raise(notOpenDb);
  std::uint64_t at = std::uint64_t(pos) + offset;
  if (pos < traits_.firstBlock() || at + n > h.storageEnd) raise(invalidRefVal);
  pages_->read(at, buffer, n);
}

const std::uint8_t* database::view(std::uint32_t pos, std::uint32_t offset, std::uint32_t n) {
  if (h.placeKind == memoryPlace) return memory_.at(pos, offset, n);
  if (h.placeKind != filePlace) raise(writeRoTransaction);
  if (!pages_) raise(notOpenDb);
  std::uint64_t at = std::uint64_t(pos) + offset;
  if (pos < traits_.firstBlock() || at + n > h.storageEnd) raise(invalidRefVal);
  return pages_->view(at, n);
}

// In the memory place a block is contiguous, so the result is one whole range with a null last
// member.
heldRange database::viewParts(std::uint32_t pos, std::uint32_t offset, std::uint32_t n) {
  if (h.placeKind == memoryPlace) return {memory_.at(pos, offset, n), n, nullptr};
  if (h.placeKind != filePlace) raise(writeRoTransaction);
  if (!pages_) raise(notOpenDb);
  std::uint64_t at = std::uint64_t(pos) + offset;
  if (pos < traits_.firstBlock() || at + n > h.storageEnd) raise(invalidRefVal);
  return pages_->viewParts(at, n);
}

std::uint8_t* database::modify(std::uint32_t pos, std::uint32_t offset, std::uint32_t n) {
  if (h.placeKind == memoryPlace) return memory_.at(pos, offset, n);
  if (h.placeKind != filePlace) raise(writeRoTransaction);
  if (!pages_) raise(notOpenDb);
  std::uint64_t at = std::uint64_t(pos) + offset;
  if (pos < traits_.firstBlock() || at + n > h.storageEnd) raise(invalidRefVal);
  return pages_->modify(at, n);
}

void database::write(std::uint32_t pos, std::uint32_t offset, const void* buffer, std::uint32_t n) {
  if (h.placeKind == memoryPlace) {
    std::memcpy(memory_.at(pos, offset, n), buffer, n);
    return;
  }
  if (h.placeKind != filePlace) raise(writeRoTransaction);
  if (!pages_) raise(notOpenDb);
  std::uint64_t at = std::uint64_t(pos) + offset;
  if (pos < traits_.firstBlock() || at + n > h.storageEnd) raise(invalidRefVal);
  pages_->write(at, buffer, n);
}

// Asks without raising whether n bytes at pos lie within storage, for a caller that wants to test
// a position before using it.
bool database::fits(std::uint32_t pos, std::uint32_t n) const {
  if (h.placeKind == memoryPlace) return n <= memory_.sizeOf(pos);
  return pos >= traits_.firstBlock() && std::uint64_t(pos) + n <= h.storageEnd;
}

std::uint32_t database::readWord(std::uint32_t pos, std::uint32_t offset) {
  std::uint8_t b[4];
  read(pos, offset, b, 4);
  return wordOf(b);
}

void database::writeWord(std::uint32_t pos, std::uint32_t offset, std::uint32_t value) {
  std::uint8_t b[4];
  putWord(b, value);
  write(pos, offset, b, 4);
}

// Size 1024 stays as it is, while 1025 becomes 1280. Allocation and release both go through here,
// so a block is counted with the same size both times.
std::uint32_t database::roundedSize(std::uint32_t size) const {
  if (size > 1024 && h.placeKind != memoryPlace && h.version != 302) return (size + 255) / 256 * 256;
  return size;
}

// Up to 1024 bytes each size has its own list. Above that a list covers a 256-byte span: 1280
// gives 1024 + 5 = 1029. From 65280 bytes on, everything shares list 1279.
std::uint32_t database::listIndex(std::uint32_t size) const {
  if (size <= 1024) return size;
  return std::min<std::uint32_t>(1024 + size / 256, 1279);
}

// Keeps topFreeList as the upper bound for the search in allocBlock. It has to run whenever the
// top list becomes empty, and ends at 0 when no list holds a block.
void database::lowerTopFreeList() {
  std::uint32_t top = h.topFreeList;
  while (top > 0 && freeListHead(top) == 0) --top;
  h.topFreeList = top;
}

// Tries the exact list first, then the next non-empty list of larger blocks, splitting what it
// finds, and extends the file only when neither helps.
std::uint32_t database::allocBlock(std::uint32_t requested) {
  std::uint32_t size = roundedSize(requested);
  if (h.placeKind == memoryPlace) {
    h.usedBytes += size;
    return memory_.allocate(size);
  }
  auto append = [&]() -> std::uint32_t {
    if (std::uint64_t(h.storageEnd) + size > fileLimit) throw chainError(osNativeError, 223);
    std::uint32_t pos = h.storageEnd;
    h.storageEnd += size;
    h.usedBytes += size;
    return pos;
  };
  // A free block stores its size and the next position in its first 8 bytes, so smaller blocks can
  // never have come from a list.
  if (size < 8) return append();
  std::uint32_t start;
  if (size <= 1024) {
    std::uint32_t head = freeListHead(size);
    if (head != 0) {
      // The block's stored size must match its list; a mismatch means damaged links and is raised
      // before the list head changes.
      std::uint32_t blockSize = readWord(head, 0);
      if (blockSize != size) raise(invalidRefVal);
      setFreeListHead(size, readWord(head, 4));
      if (freeListHead(size) == 0 && size == h.topFreeList) lowerTopFreeList();
      h.freeListsDirty = 1;
      h.usedBytes += size;
      return head;
    }
    start = size;
  } else {
    // Version 302 does not round, so list 1028 may hold any size from 1025 to 1279. A request for
    // 1100 bytes therefore starts at 1029, where blocks have at least 1280.
    start = 1024 + size / 256 + (h.version == 302 ? 1 : 0);
    if (start >= 1280) start = 1279;
  }
  std::uint32_t index = start;
  while (index <= h.topFreeList && index < 1280 && freeListHead(index) == 0) ++index;
  if (index > h.topFreeList || index >= 1280) return append();
  // Walk that one list for the first block large enough (bounded by the file's size).
  std::uint32_t previous = 0, at = freeListHead(index), blockSize = 0;
  // Every free block takes at least 8 bytes, so a longer walk than storageEnd / 8 proves a cycle
  // in the links.
  std::uint32_t steps = 0;
  while (at != 0) {
    if (++steps > h.storageEnd / 8) raise(invalidRefVal);
    blockSize = readWord(at, 0);
    if (blockSize >= size) break;
    previous = at;
    at = readWord(at, 4);
  }
  // Possible in the shared last list, where a block may be smaller than the request.
  if (at == 0) return append();
  if (blockSize < 8 || std::uint64_t(at) + blockSize > h.storageEnd) raise(invalidRefVal);
  std::uint32_t next = readWord(at, 4);
  if (previous == 0)
    setFreeListHead(index, next);
  else
    writeWord(previous, 4, next);
  h.usedBytes += size;
  // The front of the block is handed out and the tail goes back to the lists. A tail under 8 bytes
  // cannot hold the free-block header and is left unused.
  std::uint32_t rest = blockSize - size;
  if (rest >= 8) {
    // The tail was not counted as used, yet freeBlock subtracts it; the saved count undoes that.
    std::uint32_t before = h.usedBytes;
    if (rest <= 1024 || h.version == 302 || rest % 256 == 0) {
      freeBlock(at + size, rest);
    } else {
      // freeBlock rounds large sizes up, which would overrun the tail, so the odd bytes are split
      // off first. For a tail of 1300, odd is 20: 20 bytes are freed at offset 1280, then 1045 is
      // passed and rounds up to 1280.
      std::uint32_t odd = rest % 256;
      if (odd >= 8) freeBlock(at + size + (rest - odd), odd);
      freeBlock(at + size, rest - 255);
    }
    h.usedBytes = before;
  }
  // Tested after the tail is freed, since the tail may have landed in this same list.
  if (index == h.topFreeList && freeListHead(index) == 0) lowerTopFreeList();
  h.freeListsDirty = 1;
  return at;
}

// Puts the block at the head of its list by writing {size, next} over its first 8 bytes, so the
// old content is lost at once.
void database::freeBlock(std::uint32_t pos, std::uint32_t requested) {
  std::uint32_t size = roundedSize(requested);
  // Free bytes never wrap around: a count that would go below zero stops at zero.
  h.usedBytes = h.usedBytes >= size ? h.usedBytes - size : 0;
  if (h.placeKind == memoryPlace) {
    memory_.release(pos);
    return;
  }
  if (size < 8) return;
  std::uint32_t index = listIndex(size);
  std::uint8_t head[8];
  putWord(head, size);
  putWord(head + 4, freeListHead(index));
  write(pos, 0, head, 8);
  setFreeListHead(index, pos);
  h.freeListsDirty = 1;
  if (index > h.topFreeList) h.topFreeList = index;
}

void database::markModified() {
  h.modified = 1;
}

// Upper bound for walks over terms, so that damaged links end in an error rather than a loop. The
// file's size caps a damaged count: a termCount of 1000000 with a storageEnd of 12000 gives 1001.
std::uint64_t database::walkLimit() const {
  if (h.placeKind == filePlace) return std::min<std::uint64_t>(h.termCount, h.storageEnd / 12) + 1;
  return std::uint64_t(h.termCount) + 1;
}

void database::requireTransaction() const {
  if (!inTransaction_.load()) raise(notInTransaction);
}

// Call this before guardChange: a refusal raised here has altered nothing and must not mark the
// database broken.
void database::beforeChange() {
  if (h.readTransaction) raise(updatingRoTransaction);
  if (broken_) raise(invalidDb);
  if (readOnly_) throw chainError(osNativeError, 5);
  markModified();
}

// There is no rollback. After any exception broken_ stays set, and beforeChange then refuses
// further changes with invalidDb.
void database::guardChange(const std::function<void()>& change) {
  try {
    change();
  } catch (...) {
    broken_ = true;
    throw;
  }
}

} // namespace cvx::chain
