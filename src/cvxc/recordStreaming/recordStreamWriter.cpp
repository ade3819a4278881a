/*
 * Turns record calls into bytes in the sink, taking lengths and string identifiers from the
 * counter, so each call here must repeat one the counter has already seen, in the same order.
 * Opening a record advances the shared identifier and restarts the count of its strings. A plain
 * record's length is final at once, while a nested one leaves a placeholder and a stack entry that
 * its end call uses to seek back. The string table comes last, when every identifier has been
 * handed out.
 */
#include "cvxc/recordStreaming/recordStreamWriter.h"

#include <algorithm>

namespace cvx::compiler::recordStreaming {

namespace {

constexpr std::uint16_t tailKind = 0xFFFF;

// Throws recordRangeError for a negative kind or one above 65535.
std::uint16_t kindField(int kind) {
  return checkedNarrow<std::uint16_t>(kind, "record kind");
}

} // namespace

recordStreamWriter::recordStreamWriter(recordByteSink& stream, recordLengthCounter& counter,
                                       bool withStringTable, std::uint32_t firstIdentifier)
    : stream_(stream), counter_(counter), withStringTable_(withStringTable),
      lastIdentifier_(firstIdentifier) {}

std::uint32_t recordStreamWriter::kind(int kind) {
  std::uint32_t length = counter_.plainRecordLength();
  recordStrings_ = 0;
  ++lastIdentifier_;
  stream_.writeDword(length);
  stream_.writeWord(kindField(kind));
  return lastIdentifier_;
}

void recordStreamWriter::endRecord(std::uint32_t identifier) {
  if (identifier != lastIdentifier_)
    throw recordStreamError(className, "endRecord",
                            "Unmatched endRecord " + std::to_string(identifier) + " should have been " +
                                std::to_string(lastIdentifier_));
}

// Both narrowings come before the first write and the push, so a value too wide throws with no
// head written and no nesting entry left behind.
std::uint32_t recordStreamWriter::kindWithNested(int kind) {
  nestedRecordMeasure measure = counter_.nestedRecordData();
  std::uint16_t ownLength = checkedNarrow<std::uint16_t>(measure.ownLength, "own length");
  std::uint16_t kindValue = kindField(kind);
  recordStrings_ = 0;
  ++lastIdentifier_;
  nesting_.push_back({lastIdentifier_, measure.startPosition, measure.headEnd});
  stream_.writeDword(0);
  stream_.writeWord(kindValue);
  stream_.writeWord(ownLength);
  return lastIdentifier_;
}

void recordStreamWriter::startNested(std::uint32_t identifier) {
  if (identifier != lastIdentifier_)
    throw recordStreamError(className, "startNested",
                            "Unmatched startNested " + std::to_string(identifier) + " should have been " +
                                std::to_string(lastIdentifier_) + ", or not nested kind");
}

// Pops until the identifier matches, so inner records still open are discarded with it; without a
// match the stack ends up empty before the throw.
recordStreamWriter::openNestedRecord recordStreamWriter::closeRecord(std::uint32_t identifier) {
  while (!nesting_.empty()) {
    openNestedRecord top = nesting_.back();
    nesting_.pop_back();
    if (top.identifier == identifier) return top;
  }
  throw recordStreamError(className, "closeRecord", "Unmatched endRecord " + std::to_string(identifier));
}

void recordStreamWriter::endWithNested(std::uint32_t identifier) {
  std::uint32_t runningTotal = counter_.count();
  openNestedRecord record = closeRecord(identifier);
  std::uint64_t resume = stream_.position();
  stream_.setPosition(record.startPosition);
  // With a head ending at count 40 and a running count of 100, the patched total is 60: the head
  // itself is not included.
  stream_.writeDword(runningTotal - record.headEnd);
  stream_.setPosition(resume);
}

void recordStreamWriter::writeString(const std::u16string& text) {
  if (text.empty())
    stream_.writeWord(0);
  else if (withStringTable_)
    stream_.writeWord(counter_.stringIdentifier(recordStrings_++, text));
  else
    stream_.writeTextZ(text);
}

// Absent and empty data both come out as a bare size 0, so a reader cannot tell them apart.
void recordStreamWriter::writeBinary(const std::optional<std::vector<std::uint8_t>>& data) {
  if (!data) {
    stream_.writeWord(0);
    return;
  }
  stream_.writeWord(checkedNarrow<std::uint16_t>(data->size(), "binary size"));
  stream_.writeBytes(*data);
}

std::uint32_t recordStreamWriter::writeVersion(const recordStreamVersion& version) {
  stream_.writeTextZ(version.name);
  stream_.writeDword(version.firstVersion);
  stream_.writeDword(version.secondVersion);
  stream_.writeDword(version.stringTableOffset);
  return 0;
}

void recordStreamWriter::flushStringTable(std::uint64_t offsetFieldPosition) {
  stream_.writeDword(0);
  stream_.writeWord(tailKind);
  // Taken after the 6-byte tail marker, so the offset points at the first table entry.
  std::uint32_t tableStart = checkedNarrow<std::uint32_t>(stream_.position(), "string-table position");
  // The table is sorted by text: std::u16string compares code unit by code unit as unsigned
  // numbers, a proper prefix first.
  std::vector<const std::pair<const std::u16string, std::uint16_t>*> entries;
  entries.reserve(counter_.stringTable().size());
  for (const auto& entry : counter_.stringTable()) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : entries) {
    stream_.writeWord(entry->second);
    stream_.writeTextZ(entry->first);
  }
  // The position is not restored afterwards, so this has to be the last write to the stream.
  stream_.setPosition(offsetFieldPosition);
  stream_.writeDword(tableStart);
}

} // namespace cvx::compiler::recordStreaming
