// TSegment: emitting, patching and aligning raw bytes, relocation counting and pooled symbols.
#include "cvxcgen/backend/tSegment.h"

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/objectFile.h"

namespace cvx::cgen {

TSegment::TSegment(ObjectFile& owner, std::string_view name, uint32_t characteristics, uint32_t chunkSize)
    : owner_(owner), raw_(chunkSize), name_(name), characteristics_(characteristics) {
  sectionEntity_ = owner_.createUnnamedEntity();
  sectionEntity_->segment = this;
  sectionEntity_->offset = 0;
}

void TSegment::emitData(std::span<const std::byte> bytes) {
  raw_.writeBlock(bytes);
  position_ += static_cast<uint32_t>(bytes.size());
}

void TSegment::emitByte(uint8_t value) {
  raw_.writeByte(value);
  position_ += 1;
}

void TSegment::emitWord(uint16_t value) {
  raw_.writeWord(value);
  position_ += 2;
}

void TSegment::emitDword(uint32_t value) {
  raw_.writeDword(value);
  position_ += 4;
}

void TSegment::emitWideString(std::u16string_view text) {
  for (char16_t unit : text) emitWord(static_cast<uint16_t>(unit));
  emitWord(0);
}

void TSegment::truncate(uint32_t n) {
  raw_.truncate(n);
  position_ -= n;
  // A relocation whose field was removed would otherwise patch the bytes emitted there later.
  std::erase_if(relocations_,
                [&](const Relocation& relocation) { return relocation.offset + 4 > position_; });
}

uint32_t TSegment::getHeaderRelocationCount() const {
  uint32_t count = getRelocationCount();
  return count >= 0xFFFF ? count + 1 : count;
}

void TSegment::alignDword() {
  uint32_t padding = (4 - position_ % 4) % 4;
  raw_.skip(padding);
  position_ += padding;
}

TReferedEntity* TSegment::getSymbolEntity(std::u16string_view text) {
  auto [where, inserted] = pooledSymbols_.try_emplace(std::u16string(text), nullptr);
  if (inserted) where->second = owner_.createUnnamedEntity();
  return where->second;
}

void TSegment::flushSymbols() {
  for (auto& [text, entity] : pooledSymbols_) {
    entity->segment = this;
    entity->offset = position_;
    emitWideString(text);
  }
}

} // namespace cvx::cgen
