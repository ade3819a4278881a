// Reads a record stream forward from an in-memory image: the header, record heads, fields inline
// or through the string table, with skipping of unread fields, unknown kinds and unwanted nested
// contents. Every read is bounds-checked, so a damaged stream raises recordStreamError and never
// reads past its end.
#pragma once

#include "cvxc/recordStreaming/recordStreamTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler::recordStreaming {

enum class readSkipResponse { read = 1, skip = 2 };

class recordStreamReader {
public:
  static constexpr const char* className = "recordStreaming/inputRecordStream";
  using endCallback = std::function<void(std::uint32_t)>;

  explicit recordStreamReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  recordStreamVersion readVersion();
  int readKind();
  std::uint32_t kind(int) const { return lastIdentifier_; }
  std::uint32_t kindWithNested(int kind);
  void startNested(std::uint32_t identifier) const { checkIdMatch(identifier, "startNested"); }
  void endRecord(std::uint32_t identifier);
  void endWithNested(std::uint32_t identifier) { endRecord(identifier); }

  std::int32_t readIntegerWithCheck();
  std::uint16_t readWordWithCheck();
  std::uint8_t readByteWithCheck();
  std::u16string readStringWithCheck();
  std::int32_t readIntegerWithDefault(std::int32_t fallback);
  std::uint16_t readWordWithDefault(std::uint16_t fallback);
  std::uint8_t readByteWithDefault(std::uint8_t fallback);
  std::u16string readStringWithDefault(const std::u16string& fallback);
  // A binary: its 2-byte size, then that many bytes; size 0 reads as an empty binary.
  std::vector<std::uint8_t> readBinaryWithCheck();

  void nested(readSkipResponse response, endCallback onEnd);
  // Skips the rest of the current record, children included; returns the bytes skipped.
  std::uint32_t unknown();
  // Finishes the nested records that end here, innermost first; true at the end of the stream.
  bool endOfStream();

  std::uint64_t position() const { return position_; }

private:
  struct nestingEntry {
    std::uint32_t identifier;
    std::uint64_t enclosingEnd;
    endCallback onEnd;
  };

  void checkIdMatch(std::uint32_t identifier, const char* operation) const;
  void requireField(const char* operation) const;
  std::uint8_t takeByte();
  std::uint16_t takeWord();
  std::uint32_t takeDword();
  std::u16string takeTextZ();
  std::u16string takeString();
  void loadStringTable();
  void moveTo(std::uint64_t position, const char* operation);

  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  std::uint32_t lastIdentifier_ = 0;
  std::uint32_t currentIdentifier_ = 0;
  std::uint64_t recordEnd_ = 0;
  std::uint64_t ownEnd_ = 0;
  std::uint64_t enclosingEnd_ = UINT64_MAX;
  std::vector<nestingEntry> nesting_;
  std::optional<std::uint32_t> stringTablePosition_;
  std::optional<std::vector<std::pair<std::uint16_t, std::u16string>>> stringTable_;
};

} // namespace cvx::compiler::recordStreaming
