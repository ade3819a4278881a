/*
 * Adds up the bytes each record will take, so that its length is known before it is written. A
 * record opens with kind or kindWithNested, and endRecord or startNested fixes its length. The
 * strings met in between stay available to stringIdentifier until the next record opens.
 */
#include "cvxc/recordStreaming/recordLengthCounter.h"

namespace cvx::compiler::recordStreaming {

std::uint32_t recordLengthCounter::kind(int) {
  recordStrings_.clear();
  // Four bytes of length and two of kind, which the record's length leaves out.
  count_ += 6;
  headEnd_ = count_;
  return 0;
}

void recordLengthCounter::endRecord(std::uint32_t) {
  lastLength_ = count_ - headEnd_;
}

std::uint32_t recordLengthCounter::kindWithNested(int kindValue) {
  nestedStart_ = stream_.position();
  kind(kindValue);
  // This word lies after headEnd_, so the own length includes it: a single integer field gives 2 +
  // 4 = 6.
  count_ += 2;
  return 0;
}

void recordLengthCounter::startNested(std::uint32_t) {
  lastLength_ = count_ - headEnd_;
}

const recordLengthCounter::tableEntry& recordLengthCounter::identify(const std::u16string& text) {
  auto [entry, isNew] = identifiers_.try_emplace(text, 0);
  if (isNew) {
    if (identifiers_.size() > maximumDistinctStrings) {
      const std::size_t refused = identifiers_.size() + 1;
      // Taken out again, so a refused string leaves the table as it was.
      identifiers_.erase(entry);
      throw recordRangeError("value out of range for string identifier: " + std::to_string(refused));
    }
    entry->second = static_cast<std::uint16_t>(identifiers_.size());
  }
  return *entry;
}

void recordLengthCounter::writeString(const std::u16string& text) {
  if (!withStringTable_) {
    count_ += static_cast<std::uint32_t>(2 * (text.size() + 1));
    return;
  }
  // Empty strings are not listed, so the index given to stringIdentifier must count non-empty
  // strings only.
  if (!text.empty()) recordStrings_.push_back(&identify(text));
  count_ += 2;
}

std::uint16_t recordLengthCounter::stringIdentifier(std::size_t index, const std::u16string& text) {
  if (index < recordStrings_.size() && sameText()(recordStrings_[index]->first, text))
    return recordStrings_[index]->second;
  return identify(text).second;
}

void recordLengthCounter::writeBinary(const std::optional<std::vector<std::uint8_t>>& data) {
  count_ += 2;
  if (data) count_ += static_cast<std::uint32_t>(data->size());
}

std::uint32_t recordLengthCounter::writeVersion(const recordStreamVersion& version) {
  count_ += static_cast<std::uint32_t>(2 * (version.name.size() + 1)) + 8;
  std::uint32_t offsetField = count_;
  count_ += 4;
  return offsetField;
}

} // namespace cvx::compiler::recordStreaming
