// The line-number record of one predicate: made by its first line entry, held by its entry
// entity, and written by the COFF writer as the function's line numbers and debug symbols.
// addLineNumberEntry and closeLineNumberRecord are what the translation of a predicate calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace cvx::cgen {

struct TReferedEntity;

struct LineNumberEntry {
  uint32_t addressOrSymbolIndex; // code offset; the first entry's is replaced by the symbol index
  uint16_t line;                 // relative to the first line; 0 in the first entry
};

struct LineNumberRecord {
  explicit LineNumberRecord(std::pmr::memory_resource* pool) : entries(pool) {}

  std::pmr::vector<LineNumberEntry> entries;
  std::u16string_view sourceFileName; // set when the predicate ends
  uint32_t codeSize = 0;              // set when the predicate ends
  uint32_t firstLine = 0;
  uint32_t lastLine = 0;
  uint32_t auxiliaryCount = 0;         // 18-byte records that the source-file name needs
  uint64_t lineNumberFilePosition = 0; // file position of the first entry, set by the writer
};

// Number of 18-byte auxiliary records that hold a file name of this many UTF-16 units. A symbol
// counts its auxiliary records in one byte, so a longer name keeps only what 255 records hold.
constexpr uint32_t maximumAuxiliaryRecords = 255;
inline uint32_t auxiliaryRecordsForName(size_t length) {
  return static_cast<uint32_t>(std::min<size_t>((length + 17) / 18, maximumAuxiliaryRecords));
}

// Records that the code at codeOffset of the predicate whose entry is `entry` comes from `line`.
// The first call makes the record (entry 0 = {offset, 0}); later entries store the line relative
// to the first (low 16 bits), and a later line equal to the first is stored as 1 unless the object
// file allows lines relative 0.
void addLineNumberEntry(TReferedEntity& entry, uint32_t codeOffset, uint32_t line);

// Ends the predicate: stores its source-file name (copied into the object file) and code size in
// its record, when it has one.
void closeLineNumberRecord(TReferedEntity& entry, std::u16string_view sourceFileName, uint32_t codeSize);

} // namespace cvx::cgen
