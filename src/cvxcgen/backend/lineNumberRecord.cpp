// Line-number entries of a predicate, collected while its code is translated.
#include "cvxcgen/backend/lineNumberRecord.h"

#include "cvxcgen/backend/generation.h"

namespace cvx::cgen {

void addLineNumberEntry(TReferedEntity& entry, uint32_t codeOffset, uint32_t line) {
  ObjectFile& objectFile = currentObjectFile();
  LineNumberRecord* record = entry.lineNumbers;
  if (record == nullptr) {
    record = objectFile.createLineNumberRecord();
    record->entries.reserve(10);
    record->entries.push_back({codeOffset, 0});
    record->firstLine = record->lastLine = line;
    entry.lineNumbers = record;
    return;
  }
  uint16_t relative = static_cast<uint16_t>((line & 0xFFFF) - (record->firstLine & 0xFFFF));
  // A relative line of 0 marks a function's first entry in classic COFF; it is only allowed
  // elsewhere when the object file permits lines relative 0.
  if (relative == 0 && !objectFile.coffExtension()) relative = 1;
  record->entries.push_back({codeOffset, relative});
  record->lastLine = line;
}

void closeLineNumberRecord(TReferedEntity& entry, std::u16string_view sourceFileName, uint32_t codeSize) {
  LineNumberRecord* record = entry.lineNumbers;
  if (record == nullptr) return;
  record->sourceFileName = currentObjectFile().copyText(sourceFileName);
  record->auxiliaryCount = auxiliaryRecordsForName(sourceFileName.size());
  record->codeSize = codeSize;
}

} // namespace cvx::cgen
