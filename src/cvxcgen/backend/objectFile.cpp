// ObjectFile: creation of segments, entities, labels and line-number records from the pool.
#include "cvxcgen/backend/objectFile.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/littleEndian.h"
#include "platform/committedVector.h"

#include <algorithm>

namespace cvx::cgen {

namespace {
uint64_t objectFilesMade = 0; // the back end is single-threaded
}

ObjectFile::ObjectFile(bool coffExtension) : coffExtension_(coffExtension), serial_(++objectFilesMade) {}

// The allocators go before the pool that holds them.
ObjectFile::~ObjectFile() {
  for (TermPool* allocator = newestAllocator_; allocator != nullptr;) {
    TermPool* before = allocator->keptBefore_;
    allocator->~TermPool();
    allocator = before;
  }
  for (termPoolWorkspace* work = freeWorkspaces_; work != nullptr;) {
    termPoolWorkspace* next = work->nextFree;
    work->~termPoolWorkspace();
    work = next;
  }
}

// Objects of the pool are never destroyed one by one: the pool is released with the object file.
template <class T, class... Args> T* ObjectFile::make(Args&&... args) {
  void* memory = pool_.take(sizeof(T), alignof(T));
  return new (memory) T(std::forward<Args>(args)...);
}

TSegment& ObjectFile::createSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize) {
  segments_.push_back(newSegment(name, characteristics, chunkSize));
  return *segments_.back();
}

TSegment& ObjectFile::createSegment(const std::string& keptName, uint32_t characteristics, uint8_t packTarget,
                                    uint32_t chunkSize) {
  segments_.push_back(makeSegment(TSegment::keptName{&keptName}, characteristics, chunkSize));
  segments_.back()->setPackTarget(packTarget);
  return *segments_.back();
}

segmentPointer ObjectFile::newSegment(std::string_view name, uint32_t characteristics, uint32_t chunkSize) {
  return makeSegment(name, characteristics, chunkSize);
}

// A segment made with room for a first chunk of at most a page (a text's own section, a class's
// descriptors) gets that room beside it in the pool, whose pages are committed: a unit makes
// thousands of such sections, and a chunk of its own from the heap would take a fault or two each.
template <class Name>
segmentPointer ObjectFile::makeSegment(Name name, uint32_t characteristics, uint32_t chunkSize) {
  constexpr uint32_t smallChunk = 4096;
  const size_t room = chunkSize != 0 && chunkSize <= smallChunk ? (chunkSize + 3u) & ~3u : 0;
  void* memory = pool_.take(sizeof(TSegment) + room, alignof(TSegment));
  std::byte* firstChunk = room != 0 ? static_cast<std::byte*>(memory) + sizeof(TSegment) : nullptr;
  return segmentPointer(new (memory) TSegment(*this, name, characteristics, chunkSize, firstChunk));
}

TSegment& ObjectFile::createWideStringSegment(std::string_view name, uint32_t characteristics,
                                              std::u16string_view text) {
  return createWideStringSegment(keepSectionName(name), characteristics, text);
}

TSegment& ObjectFile::createWideStringSegment(const std::string& keptName, uint32_t characteristics,
                                              std::u16string_view text) {
  backendAssert(text.size() < 0x7FFFFFFF, "a text too long for a section");
  const auto bytes = static_cast<uint32_t>(2 * (text.size() + 1));
  const uint32_t room = (bytes + 3u) & ~3u;
  void* memory = pool_.take(sizeof(TSegment) + room, alignof(TSegment));
  std::byte* data = static_cast<std::byte*>(memory) + sizeof(TSegment);
  storeWideString(data, text);
  segments_.push_back(segmentPointer(
      new (memory) TSegment(*this, keptName, characteristics, TPool::filledChunk{data, bytes})));
  return *segments_.back();
}

void ObjectFile::refuseText(bool otherObjectFile) {
  throw backendError(otherObjectFile ? "a section kind of another object file"
                                     : "a text too long for a section");
}

void ObjectFile::growFullLists() {
  constexpr std::size_t fewest = 64;
  if (segments_.size() == segments_.capacity())
    platform::reserveCommitted(segments_, std::max(fewest, 2 * segments_.capacity()));
  if (namedEntities_.size() == namedEntities_.capacity())
    platform::reserveCommitted(namedEntities_, std::max(fewest, 2 * namedEntities_.capacity()));
}

void ObjectFile::reserve(std::size_t segments, std::size_t namedEntities) {
  segments_.reserve(segments_.capacity() + segments);
  namedEntities_.reserve(namedEntities_.capacity() + namedEntities);
}

uint8_t ObjectFile::sharedSectionNumber(std::string_view name, uint32_t characteristics) {
  // accelerate a run of asks for one shared section (a unit's texts, each in a section of its own)
  if (lastSharedSection_ != 0) {
    const sharedSection& last = sharedSections_[lastSharedSection_ - 1];
    if (last.characteristics == characteristics && last.name == name) return lastSharedSection_;
  }
  for (std::size_t i = 0; i < sharedSections_.size(); ++i)
    if (sharedSections_[i].name == name && sharedSections_[i].characteristics == characteristics)
      return lastSharedSection_ = static_cast<uint8_t>(i + 1);
  backendAssert(sharedSections_.size() < 255, "too many kinds of shared section");
  sharedSections_.push_back({std::string(name), characteristics});
  return lastSharedSection_ = static_cast<uint8_t>(sharedSections_.size());
}

std::size_t ObjectFile::poolBytesUsed() const {
  return poolBlocks_.bytesHeld() - pool_.roomLeft();
}

const std::string& ObjectFile::keepSectionName(std::string_view name) {
  // accelerate a run of sections of one name (a unit's texts, each in a section of its own)
  if (lastSectionName_ != nullptr && *lastSectionName_ == name) return *lastSectionName_;
  auto known = sectionNames_.find(name);
  if (known == sectionNames_.end()) known = sectionNames_.emplace(name).first;
  lastSectionName_ = &*known;
  return *known;
}

std::u16string_view ObjectFile::copyText(std::u16string_view text) {
  auto* units = static_cast<char16_t*>(pool_.take((text.size() + 1) * sizeof(char16_t), alignof(char16_t)));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  return {units, text.size()};
}

TReferedEntity* ObjectFile::createNamedEntity(std::u16string_view name) {
  TReferedEntity* entity = make<TReferedEntity>();
  entity->name = copyText(name);
  entity->named = true;
  namedEntities_.push_back(entity);
  return entity;
}

// The entity and the room for its name in one piece of the pool: a unit names tens of thousands
// of texts so.
std::pair<TReferedEntity*, char16_t*> ObjectFile::createNamedEntityToFill(std::size_t length) {
  static_assert(sizeof(TReferedEntity) % alignof(char16_t) == 0);
  void* memory =
      pool_.take(sizeof(TReferedEntity) + (length + 1) * sizeof(char16_t), alignof(TReferedEntity));
  auto* entity = new (memory) TReferedEntity();
  auto* units = reinterpret_cast<char16_t*>(static_cast<std::byte*>(memory) + sizeof(TReferedEntity));
  units[length] = 0;
  entity->name = {units, length};
  entity->named = true;
  namedEntities_.push_back(entity);
  return {entity, units};
}

TReferedEntity* ObjectFile::createUnnamedEntity() {
  return make<TReferedEntity>();
}

LineNumberRecord* ObjectFile::createLineNumberRecord() {
  return make<LineNumberRecord>(&pool_);
}

// A unit opens tens of thousands of allocators: each is linked into the list as it is kept.
TermPool* ObjectFile::keepAllocator(TermPool* allocator) {
  allocator->keptBefore_ = newestAllocator_;
  newestAllocator_ = allocator;
  return allocator;
}

LocalLabel* ObjectFile::createLocalLabel() {
  LocalLabel* label = nullptr;
  if (freeLabels_.empty()) {
    label = make<LocalLabel>(&pool_);
  } else {
    label = freeLabels_.back();
    freeLabels_.pop_back();
  }
  labelsInUse_.push_back(label);
  return label;
}

void ObjectFile::recycleLocalLabels(std::size_t mark) {
  for (std::size_t i = mark; i < labelsInUse_.size(); ++i) {
    LocalLabel* label = labelsInUse_[i];
    label->defined = false;
    label->offset = 0;
    label->segment = nullptr;
    label->pending.clear();  // keeps its capacity in the pool
    label->entity = nullptr; // a label's address lives on in its entity
    label->reachedBySimpleJump = false;
    label->reachedWithAllSpilled = false;
    label->lastReference = 0;
    freeLabels_.push_back(label);
  }
  if (mark < labelsInUse_.size()) labelsInUse_.resize(mark);
}

} // namespace cvx::cgen
