// ISegment: one section of the object file being built, as the compiler and the back end see it.
// The operations keep the order of the compiler's objectSegment view. TSegment (tSegment.h) is
// the only implementation.
#pragma once

#include "cvxcgen/backend/chunkPool.h"
#include "cvxcgen/backend/referedEntity.h"
#include "peFormat/coffLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::cgen {

class ISegment {
public:
  virtual ~ISegment() = default;
  virtual void setSectionNumber(uint32_t number) = 0; // 0-based, assigned by the writer
  virtual uint32_t getSectionNumber() const = 0;
  virtual void emitData(std::span<const std::byte> bytes) = 0;
  virtual void emitByte(uint8_t value) = 0;
  virtual void emitWord(uint16_t value) = 0;
  virtual void emitDword(uint32_t value) = 0;
  virtual void emitWideString(std::u16string_view text) = 0; // UTF-16 units and a terminating 0
  virtual void patchByte(uint8_t value, uint32_t offset) = 0;
  virtual void patchDword(uint32_t value, uint32_t offset) = 0;
  virtual uint32_t getPosition() const = 0;
  virtual uint8_t readByte(uint32_t offset) const = 0;
  virtual uint16_t readWord(uint32_t offset) const = 0;
  virtual uint32_t readDword(uint32_t offset) const = 0;
  virtual uint32_t getCurrentOffset() const = 0;
  virtual uint32_t getCharacteristics() const = 0;
  // Relocations in the order they were added; the object file lists them newest first.
  virtual std::span<const Relocation> getRelocations() const = 0;
  virtual void addRelocation(const Relocation& relocation) = 0;
  // The relocations in their order, as addRelocation for each: a block's few at once.
  virtual void addRelocations(std::span<const Relocation> relocations) = 0;
  virtual void truncate(uint32_t n) = 0;
  virtual uint32_t getRawDataLength() const = 0;
  // The relocation count, plus 1 for the count record when it is 0xFFFF or more.
  virtual uint32_t getHeaderRelocationCount() const = 0;
  virtual std::string_view getName() const = 0;
  virtual uint32_t getRelocationCount() const = 0;
  virtual uint32_t readDwordAt(uint32_t offset) const = 0;
  virtual void patchDwordAt(uint32_t value, uint32_t offset) = 0;
  virtual uint8_t getComdatSelection() const = 0;
  virtual uint32_t getComdatNumber() const = 0;
  // Lays out the pooled symbols at the end of the segment, in ascending text order.
  virtual void flushSymbols() = 0;
  // The entity of the pooled symbol with this text; one per distinct text and segment.
  virtual TReferedEntity* getSymbolEntity(std::u16string_view text) = 0;
  virtual TReferedEntity* getSectionEntity() const = 0;
  // Raises the position to a multiple of 4; the skipped bytes read as 0.
  virtual void alignDword() = 0;
  virtual const TPool& getRawData() const = 0;
  // The shared section (the object file's number for it, from 1) that this segment's bytes may be
  // packed into when the file has more sections than the format can number; 0 for none.
  virtual void setPackTarget(uint8_t sharedSection) = 0;
  virtual uint8_t getPackTarget() const = 0;
};

// COFF section characteristics that the back end's callers use.
namespace sectionCharacteristics {
constexpr uint32_t code = peformat::sectionFlags::code;
constexpr uint32_t initializedData = peformat::sectionFlags::initialisedData;
constexpr uint32_t linkComdat = peformat::sectionFlags::comdat;
constexpr uint32_t relocationOverflow = peformat::sectionFlags::relocationOverflow;
constexpr uint32_t memoryExecute = peformat::sectionFlags::execute;
constexpr uint32_t memoryRead = peformat::sectionFlags::read;
constexpr uint32_t memoryWrite = peformat::sectionFlags::write;
} // namespace sectionCharacteristics

} // namespace cvx::cgen
