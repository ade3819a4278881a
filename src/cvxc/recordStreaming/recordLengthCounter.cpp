#include "cvxc/recordStreaming/recordLengthCounter.h"

namespace cvx::compiler::recordStreaming {

std::uint32_t recordLengthCounter::kind(int) {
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
  count_ += 2;
  return 0;
}

void recordLengthCounter::startNested(std::uint32_t) {
  lastLength_ = count_ - headEnd_;
}

void recordLengthCounter::writeString(const std::u16string& text) {
  if (withStringTable_ && !text.empty() && distinctStrings_.insert(text).second &&
      distinctStrings_.size() >= maximumDistinctStrings + 1)
    throw recordRangeError("value out of range for string identifier: " +
                           std::to_string(distinctStrings_.size() + 1));
  count_ += withStringTable_ ? 2u : static_cast<std::uint32_t>(2 * (text.size() + 1));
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
