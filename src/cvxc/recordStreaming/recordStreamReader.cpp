/*
 * Decodes a record stream held in memory, moving one position forward through version header,
 * records and nested records. readKind sets where the record ends, the field readers stop at the
 * end of its own fields, and endRecord moves to that end. After that, nested either enters the
 * records inside or skips them, and endOfStream, asked between records, closes each nesting whose
 * end has been reached. Strings are read in place or looked up in a table, depending on the
 * header.
 */
#include "cvxc/recordStreaming/recordStreamReader.h"

#include <algorithm>

namespace cvx::compiler::recordStreaming {

namespace {

constexpr const char* endedBeforeMandatory = "Record is ended before mandatory parameter";

} // namespace

void recordStreamReader::moveTo(std::uint64_t position, const char* operation) {
  // The position just past the last byte is allowed, since a final record ends there.
  if (position > bytes_.size())
    throw recordStreamError(className, operation, "position past the end of the stream");
  position_ = position;
}

std::uint8_t recordStreamReader::takeByte() {
  if (position_ >= bytes_.size())
    throw recordStreamError(className, "read", "read past the end of the stream");
  return bytes_[position_++];
}

std::uint16_t recordStreamReader::takeWord() {
  // The low byte is taken in its own statement because the operands of | have no fixed order of
  // evaluation, and each take moves the position.
  std::uint16_t low = takeByte();
  return static_cast<std::uint16_t>(low | (takeByte() << 8));
}

std::uint32_t recordStreamReader::takeDword() {
  std::uint32_t low = takeWord();
  return low | (std::uint32_t{takeWord()} << 16);
}

std::u16string recordStreamReader::takeTextZ() {
  std::u16string text;
  // The terminating 0 is consumed but not stored; text without one runs on until takeByte raises
  // at the end of the stream.
  for (char16_t unit = static_cast<char16_t>(takeWord()); unit != 0; unit = static_cast<char16_t>(takeWord()))
    text.push_back(unit);
  return text;
}

recordStreamVersion recordStreamReader::readVersion() {
  recordStreamVersion version;
  version.name = takeTextZ();
  version.firstVersion = takeDword();
  version.secondVersion = takeDword();
  version.stringTableOffset = takeDword();
  // Offset 0 means no table, and strings then stand in the records themselves. This must be read
  // before the first string, as takeString chooses its format by it.
  if (version.stringTableOffset != 0) stringTablePosition_ = version.stringTableOffset;
  return version;
}

int recordStreamReader::readKind() {
  std::int32_t length = static_cast<std::int32_t>(takeDword());
  int kind = takeWord();
  if (length < 0)
    throw recordStreamError(className, "readKind", "negative record length " + std::to_string(length));
  // The length counts from after the kind: a record starting at 100 with length 10 has its fields
  // from 106 and ends at 116.
  recordEnd_ = position_ + static_cast<std::uint64_t>(length);
  // Without nested records the own fields fill the whole record; kindWithNested narrows this.
  ownEnd_ = recordEnd_;
  ++lastIdentifier_;
  currentIdentifier_ = lastIdentifier_;
  return kind;
}

std::uint32_t recordStreamReader::kindWithNested(int) {
  std::uint64_t fieldStart = position_;
  // The word counts its own two bytes: 8 read at position 106 puts the end of the own fields at
  // 114, leaving 6 bytes for them.
  ownEnd_ = fieldStart + takeWord();
  return lastIdentifier_;
}

void recordStreamReader::checkIdMatch(std::uint32_t identifier, const char* operation) const {
  // Compared with the record opened last, so a record must be ended before the next readKind.
  if (identifier != lastIdentifier_)
    throw recordStreamError(className, operation,
                            "Unmatching end-record, ID = " + std::to_string(identifier) +
                                " should have been " + std::to_string(lastIdentifier_));
}

void recordStreamReader::endRecord(std::uint32_t identifier) {
  checkIdMatch(identifier, "endwithNested");
  // Fields the caller did not read are skipped, so a record may carry more than its reader knows.
  if (position_ != ownEnd_) moveTo(ownEnd_, "endwithNested");
}

void recordStreamReader::requireField(const char* operation) const {
  if (position_ >= ownEnd_) throw recordStreamError(className, operation, endedBeforeMandatory);
}

std::int32_t recordStreamReader::readIntegerWithCheck() {
  requireField("readIntegerWithCheck");
  return static_cast<std::int32_t>(takeDword());
}

std::uint16_t recordStreamReader::readWordWithCheck() {
  requireField("readWordWithCheck");
  return takeWord();
}

std::uint8_t recordStreamReader::readByteWithCheck() {
  requireField("readByteWithCheck");
  return takeByte();
}

std::u16string recordStreamReader::readStringWithCheck() {
  requireField("readStringWithCheck");
  return takeString();
}

std::int32_t recordStreamReader::readIntegerWithDefault(std::int32_t fallback) {
  // A record may stop early: a field missing at its end yields the fallback and the position stays
  // put.
  return position_ >= ownEnd_ ? fallback : static_cast<std::int32_t>(takeDword());
}

std::uint16_t recordStreamReader::readWordWithDefault(std::uint16_t fallback) {
  return position_ >= ownEnd_ ? fallback : takeWord();
}

std::uint8_t recordStreamReader::readByteWithDefault(std::uint8_t fallback) {
  return position_ >= ownEnd_ ? fallback : takeByte();
}

std::u16string recordStreamReader::readStringWithDefault(const std::u16string& fallback) {
  return position_ >= ownEnd_ ? fallback : takeString();
}

std::vector<std::uint8_t> recordStreamReader::readBinaryWithCheck() {
  requireField("readBinaryWithCheck");
  std::uint16_t size = takeWord();
  // The record's end is taken from its length field and may lie past the stream, so both limits
  // are tested before copying.
  if (position_ + size > std::min<std::uint64_t>(ownEnd_, bytes_.size()))
    throw recordStreamError(className, "readBinaryWithCheck", endedBeforeMandatory);
  std::vector<std::uint8_t> data(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                 bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + size));
  position_ += size;
  return data;
}

// The table runs from its position to the end of the stream; an empty table reads as empty.
void recordStreamReader::loadStringTable() {
  // Loaded once, when the first string is read.
  if (stringTable_ || !stringTablePosition_) return;
  std::uint64_t resume = position_;
  moveTo(*stringTablePosition_, "readStringTable");
  std::vector<std::pair<std::uint16_t, std::u16string>> entries;
  while (position_ < bytes_.size()) {
    std::uint16_t identifier = takeWord();
    entries.emplace_back(identifier, takeTextZ());
  }
  // Back to the string field that caused the load, whose identifier is still to be read.
  position_ = resume;
  stringTable_ = std::move(entries);
}

std::u16string recordStreamReader::takeString() {
  if (!stringTablePosition_) return takeTextZ();
  loadStringTable();
  std::uint16_t identifier = takeWord();
  // Identifier 0 stands for the empty string, which needs no table entry.
  if (identifier == 0) return {};
  for (const auto& [entryIdentifier, text] : *stringTable_)
    if (entryIdentifier == identifier) return text;
  throw recordStreamError(className, "readStringAsId",
                          "String table does not contain identifier = " + std::to_string(identifier));
}

void recordStreamReader::nested(readSkipResponse response, endCallback onEnd) {
  if (response == readSkipResponse::skip) {
    // Nothing is pushed when skipping, so onEnd is not called for this record.
    moveTo(recordEnd_, "nested");
    return;
  }
  // The outer end and identifier are saved so that endOfStream can restore them once the inner
  // records are done.
  nesting_.push_back({currentIdentifier_, enclosingEnd_, std::move(onEnd)});
  enclosingEnd_ = recordEnd_;
}

std::uint32_t recordStreamReader::unknown() {
  if (recordEnd_ < position_) throw recordStreamError(className, "unknown", "No kind");
  // Called right after readKind, this is the whole length of the record.
  std::uint64_t skipped = recordEnd_ - position_;
  moveTo(recordEnd_, "unknown");
  return static_cast<std::uint32_t>(skipped);
}

bool recordStreamReader::endOfStream() {
  // A loop, because several nestings can end at the same position; they are closed from the
  // innermost outwards.
  while (position_ >= enclosingEnd_) {
    if (nesting_.empty()) throw recordStreamError(className, "popRecordInfo", "Unmatched end nested");
    nestingEntry entry = std::move(nesting_.back());
    nesting_.pop_back();
    currentIdentifier_ = entry.identifier;
    enclosingEnd_ = entry.enclosingEnd;
    // Called after the outer state is restored, with the identifier of the record whose nesting
    // has just ended.
    if (entry.onEnd) entry.onEnd(currentIdentifier_);
  }
  return position_ >= bytes_.size();
}

} // namespace cvx::compiler::recordStreaming
