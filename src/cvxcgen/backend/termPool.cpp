// Read-only data allocators: fragments of bytes and references, written into the segment at finish.
#include "cvxcgen/backend/termPool.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/littleEndian.h"
#include "cvxcgen/backend/objectFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cvx::cgen {

TermPool::TermPool(ISegment* segment, TReferedEntity* entity, ObjectFile& file, termPoolWorkspace& work)
    : bytes_(work.bytes), capacity_(sizeof(work.bytes)), work_(&work), segment_(segment), entity_(entity),
      file_(file) {}

// An allocator left open keeps its workspace; the object file destroys the free ones.
TermPool::~TermPool() {
  if (work_ != nullptr) work_->~termPoolWorkspace();
}

TermPool* TermPool::GEN_CreateROAllocator(ISegment* segment) {
  return GEN_CreateROAllocatorRE(segment, nullptr);
}

// The allocator belongs to the current object file and goes with it: a unit makes tens of
// thousands, so each lies in the object file's pool.
TermPool* TermPool::GEN_CreateROAllocatorRE(ISegment* segment, TReferedEntity* entity) {
  ObjectFile& file = currentObjectFile();
  ++file.openAllocators();
  termPoolWorkspace*& free = file.freeWorkspaces();
  termPoolWorkspace* work = free;
  if (work != nullptr) {
    free = work->nextFree;
  } else {
    work = new (file.pool()->take(sizeof(termPoolWorkspace), alignof(termPoolWorkspace)))
        termPoolWorkspace(file.pool());
  }
  void* memory = file.pool()->take(sizeof(TermPool), alignof(TermPool));
  return file.keepAllocator(new (memory) TermPool(segment, entity, file, *work));
}

int TermPool::openAllocators() {
  return hasCurrentObjectFile() ? currentObjectFile().openAllocators() : 0;
}

std::byte* TermPool::appendTargetSlowly(size_t n) {
  // Data after a string that went straight into the segment would be lost at finish.
  backendAssert(!writtenDirectly_, "read-only data added after the block was written directly");
  backendAssert(!finished_, "read-only data added to a finished allocator");
  if (n > capacity_ - size_) {
    backendAssert(n <= UINT32_MAX - size_, "read-only data block larger than 4 GB");
    const auto capacity = static_cast<uint32_t>(std::max<uint64_t>(2ull * capacity_, uint64_t(size_) + n));
    std::unique_ptr<std::byte[]> larger(new std::byte[capacity]);
    std::memcpy(larger.get(), bytes_, size_);
    work_->spilled = std::move(larger);
    bytes_ = work_->spilled.get();
    capacity_ = capacity;
  }
  std::byte* at = bytes_ + size_;
  size_ += static_cast<uint32_t>(n);
  return at;
}

void TermPool::putByte(uint8_t value) {
  *appendTarget(1) = std::byte(value);
}

void TermPool::putWord(uint16_t value) {
  storeLittle16(appendTarget(2), value);
}

void TermPool::putDword(uint32_t value) {
  storeLittle32(appendTarget(4), value);
}

void TermPool::putQword(uint64_t value) {
  putDword(static_cast<uint32_t>(value));
  putDword(static_cast<uint32_t>(value >> 32));
}

void TermPool::putData(std::span<const std::byte> data) {
  if (!data.empty()) std::memcpy(appendTarget(data.size()), data.data(), data.size());
}

void TermPool::putString8(std::string_view text) {
  putData(std::as_bytes(std::span(text.data(), text.size())));
  putByte(0);
}

void TermPool::putReferenceWithOffset(TReferedEntity* entity, int32_t addend) {
  backendAssert(entity != nullptr, "fix-up without an entity");
  const uint32_t offset = size_;
  storeLittle32(appendTarget(4), static_cast<uint32_t>(addend));
  termPoolWorkspace& work = *work_;
  if (work.referenceCount < termPoolWorkspace::fewReferences)
    work.firstReferences[work.referenceCount] = {offset, entity};
  else
    work.laterReferences.push_back({offset, entity});
  ++work.referenceCount;
}

void TermPool::defineEntityHere() {
  if (entity_ == nullptr) entity_ = GEN_CreateUmNamedReferedEntity();
  GEN_DefineReferedEntity(entity_);
}

void TermPool::putWideString(std::u16string_view text) {
  // Straight into the segment only when nothing else can be in the middle of writing to it and
  // this block holds no data that would have to come first.
  if (openAllocators() == 1 && size_ == 0 && !writtenDirectly_) {
    backendAssert(!finished_, "read-only data added to a finished allocator");
    // The block starts here, so it is aligned here when asked.
    if (align_) segment_->alignDword();
    ISegment* previous = GEN_SetCurrentSegment(segment_);
    defineEntityHere();
    segment_->emitWideString(text);
    GEN_SetCurrentSegment(previous);
    writtenDirectly_ = true;
    return;
  }
  for (char16_t unit : text) putWord(static_cast<uint16_t>(unit));
  putWord(0);
}

TReferedEntity* TermPool::finish() {
  backendAssert(!finished_, "read-only data allocator finished twice");
  if (align_) segment_->alignDword();
  if (!writtenDirectly_) {
    // Written into the segment itself: the current segment stays as it is.
    if (entity_ == nullptr) entity_ = GEN_CreateUmNamedReferedEntity();
    const uint32_t start = segment_->getPosition();
    entity_->segment = segment_;
    entity_->offset = start;
    segment_->emitData(std::span<const std::byte>(bytes_, size_));
    // A few relocations at a time, in their order.
    constexpr uint32_t few = termPoolWorkspace::fewReferences;
    auto relocate = [&](std::span<const termPoolReference> fields) {
      Relocation batch[few];
      for (std::size_t from = 0; from < fields.size(); from += few) {
        const std::size_t count = std::min<std::size_t>(few, fields.size() - from);
        for (std::size_t i = 0; i < count; ++i) {
          const termPoolReference& field = fields[from + i];
          batch[i] = Relocation{field.entity, start + field.offset, relocationType::dir32};
          field.entity->referenced = true;
        }
        segment_->addRelocations(std::span<const Relocation>(batch, count));
      }
    };
    relocate(
        std::span<const termPoolReference>(work_->firstReferences, std::min(work_->referenceCount, few)));
    relocate(work_->laterReferences);
  }
  // The workspace goes to the next allocator made, as fresh; this one takes no data any more.
  work_->spilled.reset();
  work_->referenceCount = 0;
  work_->laterReferences.clear();
  work_->nextFree = file_.freeWorkspaces();
  file_.freeWorkspaces() = work_;
  work_ = nullptr;
  bytes_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  finished_ = true;
  --file_.openAllocators();
  return entity_;
}

} // namespace cvx::cgen
