// TSegment: emitting, patching and aligning raw bytes, relocation counting and pooled symbols.
#include "cvxcgen/backend/tSegment.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/objectFile.h"

namespace cvx::cgen {

TSegment::TSegment(ObjectFile& owner, std::string_view name, uint32_t characteristics, uint32_t chunkSize,
                   std::byte* firstChunk)
    : owner_(owner), raw_(chunkSize, firstChunk), name_(&owner.keepSectionName(name)),
      characteristics_(characteristics) {}

// The relocation list's memory is the pool's; only what it moved to the heap is its own.
TSegment::~TSegment() {
  if (extras_) extras_->~extras();
}

TSegment::extras& TSegment::theExtras() const {
  if (!extras_) extras_ = new (owner_.pool()->take(sizeof(extras), alignof(extras))) extras();
  return *extras_;
}

TReferedEntity* TSegment::getSectionEntity() const {
  extras& more = theExtras();
  if (!more.sectionEntity) {
    more.sectionEntity = owner_.createUnnamedEntity();
    more.sectionEntity->segment = const_cast<TSegment*>(this);
    more.sectionEntity->offset = 0;
  }
  return more.sectionEntity;
}

void TSegment::emitData(std::span<const std::byte> bytes) {
  raw_.writeBlock(bytes);
}

void TSegment::emitWideString(std::u16string_view text) {
  raw_.writeWideString(text);
}

void TSegment::addRelocation(const Relocation& relocation) {
  theExtras().relocations.push_back(relocation, owner_.pool());
}

void TSegment::addRelocations(std::span<const Relocation> relocations) {
  if (relocations.empty()) return;
  theExtras().relocations.append(relocations, owner_.pool());
}

void TSegment::truncate(uint32_t n) {
  raw_.truncate(n);
  // A relocation whose field was removed would otherwise patch the bytes emitted there later.
  const uint32_t end = raw_.size();
  if (extras_)
    extras_->relocations.eraseIf([&](const Relocation& relocation) { return relocation.offset + 4 > end; });
}

uint32_t TSegment::getHeaderRelocationCount() const {
  uint32_t count = getRelocationCount();
  return count >= 0xFFFF ? count + 1 : count;
}

void TSegment::alignDword() {
  raw_.skip((4 - raw_.size() % 4) % 4);
}

TReferedEntity* TSegment::getSymbolEntity(std::u16string_view text) {
  extras& more = theExtras();
  if (!more.symbols) {
    bumpPool* pool = owner_.pool();
    more.symbols = new (pool->take(sizeof(pooledSymbols), alignof(pooledSymbols))) pooledSymbols(pool);
  }
  return more.symbols->find(text, [&](std::u16string_view newText) {
    return std::pair(owner_.copyText(newText), owner_.createUnnamedEntity());
  });
}

void TSegment::flushSymbols() {
  if (!extras_ || !extras_->symbols) return;
  extras_->symbols->forEach([&](std::u16string_view text, TReferedEntity* entity) {
    entity->segment = this;
    entity->offset = raw_.size();
    emitWideString(text);
  });
}

} // namespace cvx::cgen
