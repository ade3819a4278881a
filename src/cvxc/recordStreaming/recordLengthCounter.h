// Measures a record stream without writing it: every call adds the size the writer's call of the
// same name would produce. The writer is fed the same calls after the counter and takes the
// lengths it must put in front of each record from here, and, in a stream with string table, the
// strings' identifiers: the counter keeps the table, numbering the strings as it first meets them,
// so each string is looked up once for both passes.
#pragma once

#include "cvxc/recordStreaming/recordByteSink.h"
#include "cvxc/recordStreaming/recordStreamTypes.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::recordStreaming {

struct nestedRecordMeasure {
  std::uint64_t startPosition = 0;
  std::uint32_t headEnd = 0;
  std::uint32_t ownLength = 0;
};

class recordLengthCounter {
public:
  // `stream` is the stream the matching writer writes to; only its position is read.
  recordLengthCounter(const recordByteSink& stream, bool withStringTable)
      : stream_(stream), withStringTable_(withStringTable) {}

  std::uint32_t kind(int kind);
  void endRecord(std::uint32_t identifier);
  std::uint32_t kindWithNested(int kind);
  void startNested(std::uint32_t identifier);
  void endWithNested(std::uint32_t) {}
  void writeInteger(std::int32_t) { count_ += 4; }
  void writePointer(std::uint32_t) { count_ += 4; }
  void writeByte(std::uint8_t) { count_ += 1; }
  void writeWord(std::uint16_t) { count_ += 2; }
  // With string table, the 65,535th distinct non-empty string raises recordRangeError, as the
  // writer would: a stream carries at most 65,534 of them.
  void writeString(const std::u16string& text);
  void writeBinary(const std::optional<std::vector<std::uint8_t>>& data);
  // Returns the position of the header's string-table-offset field.
  std::uint32_t writeVersion(const recordStreamVersion& version);
  void flushStringTable(std::uint64_t) {}

  // The identifier of a string the writer writes: the `index`th string of the record the counter
  // measured last when that is `text` (the common case, no look-up), else found or added here.
  // Adding the 65,535th distinct string raises recordRangeError.
  std::uint16_t stringIdentifier(std::size_t index, const std::u16string& text);
  // Texts compared as whole blocks of memory (the standard comparison goes unit by unit).
  struct sameText {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
  };
  using stringTableMap =
      std::unordered_map<std::u16string, std::uint16_t, std::hash<std::u16string>, sameText>;
  // The table, in no particular order.
  const stringTableMap& stringTable() const { return identifiers_; }

  std::uint32_t plainRecordLength() const { return lastLength_; }
  nestedRecordMeasure nestedRecordData() const { return {nestedStart_, headEnd_, lastLength_}; }
  std::uint32_t count() const { return count_; }

private:
  const recordByteSink& stream_;
  bool withStringTable_;
  std::uint32_t count_ = 0;
  std::uint32_t headEnd_ = 0;
  std::uint64_t nestedStart_ = 0;
  std::uint32_t lastLength_ = 0;
  using tableEntry = std::pair<const std::u16string, std::uint16_t>;
  const tableEntry& identify(const std::u16string& text);

  // The distinct non-empty strings of a stream with string table and their identifiers 1, 2, ...
  // in the order they were met; a stream that would need more identifiers than 16 bits hold is
  // refused here, before anything is written.
  stringTableMap identifiers_;
  // The strings of the record measured last, in order (entries of identifiers_, which stay put).
  std::vector<const tableEntry*> recordStrings_;
};

} // namespace cvx::compiler::recordStreaming
