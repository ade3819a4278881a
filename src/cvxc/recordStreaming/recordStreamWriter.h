// Writes a record stream: a header, then plain and nested records, then (with a string table)
// a tail marker and the table of the strings the records refer to by identifier. The lengths in
// front of the records come from a length counter that saw the same calls first; the total of a
// nested record is patched into its head when the record ends.
#pragma once

#include "cvxc/recordStreaming/recordByteSink.h"
#include "cvxc/recordStreaming/recordLengthCounter.h"
#include "cvxc/recordStreaming/recordStreamTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::recordStreaming {

class recordStreamWriter {
public:
  static constexpr const char* className = "recordStreaming/outputRecordStream";

  // Records get the identifiers firstIdentifier + 1, firstIdentifier + 2, ...
  recordStreamWriter(recordByteSink& stream, recordLengthCounter& counter, bool withStringTable,
                     std::uint32_t firstIdentifier = 0);

  std::uint32_t kind(int kind);
  void endRecord(std::uint32_t identifier);
  std::uint32_t kindWithNested(int kind);
  void startNested(std::uint32_t identifier);
  void endWithNested(std::uint32_t identifier);
  void writeInteger(std::int32_t value) { stream_.writeDword(static_cast<std::uint32_t>(value)); }
  void writePointer(std::uint32_t value) { stream_.writeDword(value); }
  void writeByte(std::uint8_t value) { stream_.writeByte(value); }
  void writeWord(std::uint16_t value) { stream_.writeWord(value); }
  void writeString(const std::u16string& text);
  void writeBinary(const std::optional<std::vector<std::uint8_t>>& data);
  std::uint32_t writeVersion(const recordStreamVersion& version);
  // Writes the tail marker and the string table, then patches the header's string-table offset
  // at `offsetFieldPosition`. Only for a writer created with a string table.
  void flushStringTable(std::uint64_t offsetFieldPosition);

private:
  struct openNestedRecord {
    std::uint32_t identifier;
    std::uint64_t startPosition;
    std::uint32_t headEnd;
  };

  openNestedRecord closeRecord(std::uint32_t identifier);
  recordByteSink& stream_;
  // Measures each record first; keeps the string table too.
  recordLengthCounter& counter_;
  bool withStringTable_;
  std::uint32_t lastIdentifier_;
  std::vector<openNestedRecord> nesting_;
  // The number of non-empty strings written in the current record.
  std::size_t recordStrings_ = 0;
};

} // namespace cvx::compiler::recordStreaming
