// Read-only data allocators: an allocator collects one block of constant data (bytes and 32-bit
// references to entities) and, when finished, writes it into its segment in one block with DIR32
// fix-ups for the references, returning the entity that marks the block. Blocks may be built
// while other blocks are open; the one finished first lies first in the segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::cgen {

class ISegment;
class ObjectFile;
struct TReferedEntity;

class readOnlyDataAllocator_interface {
public:
  virtual ~readOnlyDataAllocator_interface() = default;
  // Aligns (when asked), writes the block and returns its entity.
  virtual TReferedEntity* finish() = 0;
  virtual void putWord(uint16_t value) = 0;
  virtual void putByte(uint8_t value) = 0;
  virtual void putDword(uint32_t value) = 0;
  virtual void putQword(uint64_t value) = 0;
  // The data bytes of a binary (without its size word).
  virtual void putBinary(std::span<const std::byte> data) = 0;
  virtual void putData(std::span<const std::byte> data) = 0;
  // The UTF-16 text and a terminating 0. When this is the only open allocator and it holds no
  // data yet, the text goes straight into the segment and the block is complete.
  virtual void putWideString(std::u16string_view text) = 0;
  virtual void putString8(std::string_view text) = 0;
  virtual void putReference(TReferedEntity* entity) = 0;
  virtual void putReferenceWithOffset(TReferedEntity* entity, int32_t addend) = 0;
  // When set, the block starts at a multiple of 4.
  virtual void setAlign(bool align) = 0;
};

// A 32-bit field of a block that refers to an entity; the field holds the addend.
struct termPoolReference {
  uint32_t offset;
  TReferedEntity* entity;
};

// The room an open allocator works in: its first bytes and references. A unit makes tens of
// thousands of allocators that live as long as its object file, but only a few are open at once:
// a finished allocator hands its workspace on to the next one made (ObjectFile keeps the free ones),
// and keeps only what its entity and a check against further use need.
struct termPoolWorkspace {
  static constexpr uint32_t fewReferences = 6;
  explicit termPoolWorkspace(std::pmr::memory_resource* pool) : laterReferences(pool) {}
  std::unique_ptr<std::byte[]> spilled; // the bytes once they outgrow `bytes`
  termPoolReference firstReferences[fewReferences];
  uint32_t referenceCount = 0;
  std::pmr::vector<termPoolReference> laterReferences; // in the object file's pool
  termPoolWorkspace* nextFree = nullptr;
  std::byte bytes[64];
};

class TermPool final : public readOnlyDataAllocator_interface {
public:
  // An allocator for the segment; the block gets the given entity, or a new unnamed one.
  static TermPool* GEN_CreateROAllocator(ISegment* segment);
  static TermPool* GEN_CreateROAllocatorRE(ISegment* segment, TReferedEntity* entity);
  // Allocators created and not yet finished.
  static int openAllocators();
  ~TermPool() override;

  TReferedEntity* finish() override;
  void putWord(uint16_t value) override;
  void putByte(uint8_t value) override;
  void putDword(uint32_t value) override;
  void putQword(uint64_t value) override;
  void putBinary(std::span<const std::byte> data) override { putData(data); }
  void putData(std::span<const std::byte> data) override;
  void putWideString(std::u16string_view text) override;
  void putString8(std::string_view text) override;
  void putReference(TReferedEntity* entity) override { putReferenceWithOffset(entity, 0); }
  void putReferenceWithOffset(TReferedEntity* entity, int32_t addend) override;
  void setAlign(bool align) override { align_ = align; }

private:
  friend class ObjectFile; // keeps its allocators in a list through keptBefore_
  TermPool(ISegment* segment, TReferedEntity* entity, ObjectFile& file, termPoolWorkspace& work);
  // Room for n more bytes at the end of the block.
  // Inline for the room there is: a unit lays tens of thousands of blocks a few words at a time.
  std::byte* appendTarget(size_t n) {
    if (writtenDirectly_ || finished_ || n > capacity_ - size_) return appendTargetSlowly(n);
    std::byte* at = bytes_ + size_;
    size_ += static_cast<uint32_t>(n);
    return at;
  }
  // Checks the block still takes data and grows it.
  std::byte* appendTargetSlowly(size_t n);
  void defineEntityHere();

  bool writtenDirectly_ = false;
  bool finished_ = false;
  bool align_ = false;
  // The block's bytes, references included: in the workspace while they fit (most blocks do), on
  // the heap beyond.
  std::byte* bytes_;
  uint32_t size_ = 0;
  uint32_t capacity_;
  // What only an open allocator needs; handed on to the next allocator at finish (null after).
  termPoolWorkspace* work_;
  ISegment* segment_;
  TReferedEntity* entity_;
  ObjectFile& file_;               // whose pool holds the allocator, and which keeps it
  TermPool* keptBefore_ = nullptr; // the allocator its object file kept before it
};

} // namespace cvx::cgen
