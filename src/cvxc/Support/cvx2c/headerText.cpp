/*
 * Grows the buffer that text is gathered in, and makes decimal numbers and tab indentation.
 */
#include "cvxc/Support/cvx2c/headerText.h"

namespace cvx::compiler::cvx2c {

void textBuffer::grow(std::size_t more) {
  // Doubling keeps repeated appends cheap; a full 256 asked for 300 more takes 556, not 512.
  const std::size_t capacity = std::max({size_ + more, capacity_ * 2, std::size_t{256}});
  std::unique_ptr<char16_t[]> grown(new char16_t[capacity]); // not cleared: written before read
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(char16_t));
  data_ = std::move(grown);
  capacity_ = capacity;
}

std::u16string decimalText(std::int64_t value) {
  std::string text = std::to_string(value);
  return {text.begin(), text.end()};
}

std::u16string _getIdent(unsigned level) {
  return std::u16string(level, u'\t');
}

void headerText::incIdent() {
  ++level_;
}

void headerText::decIdent() {
  // The level is unsigned: a decrement at zero would wrap round.
  if (level_ > 0) --level_;
}

} // namespace cvx::compiler::cvx2c
