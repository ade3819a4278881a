// TSegment: a section of the object file with its raw bytes in a chunk pool, its relocations and
// its pooled symbols. Made by GEN_CreateSegment and owned by the object file.
#pragma once

#include "cvxcgen/backend/pooledSymbols.h"
#include "cvxcgen/backend/relocationList.h"
#include "cvxcgen/backend/segment.h"

#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

namespace cvx::cgen {

class ObjectFile;

class TSegment final : public ISegment {
public:
  // `firstChunk`, when given, is room for the first chunk of the raw bytes (see TPool).
  TSegment(ObjectFile& owner, std::string_view name, uint32_t characteristics, uint32_t chunkSize,
           std::byte* firstChunk = nullptr);
  // The same, named by the owner's copy of the name (ObjectFile::keepSectionName).
  struct keptName {
    const std::string* name;
  };
  TSegment(ObjectFile& owner, keptName name, uint32_t characteristics, uint32_t chunkSize,
           std::byte* firstChunk)
      : owner_(owner), raw_(chunkSize, firstChunk), name_(name.name), characteristics_(characteristics) {}
  // A segment whose raw bytes start as the filled chunk lent by the caller (see TPool).
  // `keptName` is the owner's copy (ObjectFile::keepSectionName).
  TSegment(ObjectFile& owner, const std::string& keptName, uint32_t characteristics, TPool::filledChunk first)
      : owner_(owner), raw_(first), name_(&keptName), characteristics_(characteristics) {}
  TSegment(const TSegment&) = delete;
  TSegment& operator=(const TSegment&) = delete;
  ~TSegment() override;

  void setSectionNumber(uint32_t number) override { sectionNumber_ = number; }
  uint32_t getSectionNumber() const override { return sectionNumber_; }
  void emitData(std::span<const std::byte> bytes) override;
  // Inline: the translation driver, which holds its segment as a TSegment, emits through these
  // without a virtual call.
  void emitByte(uint8_t value) override { raw_.writeByte(value); }
  void emitWord(uint16_t value) override { raw_.writeWord(value); }
  void emitDword(uint32_t value) override { raw_.writeDword(value); }
  void emitWideString(std::u16string_view text) override;
  void patchByte(uint8_t value, uint32_t offset) override { raw_.patchByte(offset, value); }
  void patchDword(uint32_t value, uint32_t offset) override { raw_.patchDword(offset, value); }
  uint32_t getPosition() const override { return raw_.size(); }
  uint8_t readByte(uint32_t offset) const override { return raw_.readByte(offset); }
  uint16_t readWord(uint32_t offset) const override { return raw_.readWord(offset); }
  uint32_t readDword(uint32_t offset) const override { return raw_.readDword(offset); }
  uint32_t getCurrentOffset() const override { return raw_.size(); }
  uint32_t getCharacteristics() const override { return characteristics_; }
  std::span<const Relocation> getRelocations() const override {
    return extras_ ? extras_->relocations.view() : std::span<const Relocation>();
  }
  void addRelocation(const Relocation& relocation) override;
  void addRelocations(std::span<const Relocation> relocations) override;
  void truncate(uint32_t n) override;
  uint32_t getRawDataLength() const override { return raw_.size(); }
  uint32_t getHeaderRelocationCount() const override;
  std::string_view getName() const override { return *name_; }
  uint32_t getRelocationCount() const override { return extras_ ? extras_->relocations.size() : 0; }
  uint32_t readDwordAt(uint32_t offset) const override { return readDword(offset); }
  void patchDwordAt(uint32_t value, uint32_t offset) override { patchDword(value, offset); }
  uint8_t getComdatSelection() const override { return 2; } // any
  uint32_t getComdatNumber() const override { return 0; }
  void flushSymbols() override;
  TReferedEntity* getSymbolEntity(std::u16string_view text) override;
  TReferedEntity* getSectionEntity() const override;
  // The section entity if it was ever asked for, else null.
  TReferedEntity* existingSectionEntity() const { return extras_ ? extras_->sectionEntity : nullptr; }
  void alignDword() override;
  const TPool& getRawData() const override { return raw_; }
  // Adds to the raw bytes' dwords, fix-up after fix-up (see TPool::dwordAdder).
  TPool::dwordAdder dwordAdder() { return TPool::dwordAdder(raw_); }
  void setPackTarget(uint8_t sharedSection) override { packTarget_ = sharedSection; }
  uint8_t getPackTarget() const override { return packTarget_; }

private:
  // What a text's own section never has: its relocations, its pooled symbols by their texts (in
  // the object file's pool with their texts, not destroyed on their own) and its section entity.
  struct extras {
    relocationList relocations;
    pooledSymbols* symbols = nullptr;
    TReferedEntity* sectionEntity = nullptr;
  };
  // Made in the object file's pool on first use.
  extras& theExtras() const;

  // A unit may make tens of thousands of small sections (one per string), so the fields are kept
  // few and packed: the name is the object file's shared copy, what most sections never have is
  // made on first use, and the position is the pool's size.
  ObjectFile& owner_;
  TPool raw_;
  const std::string* name_;
  mutable extras* extras_ = nullptr;
  uint32_t characteristics_;
  uint32_t sectionNumber_ = 0;
  uint8_t packTarget_ = 0;
};

} // namespace cvx::cgen
