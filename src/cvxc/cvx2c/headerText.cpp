/*
 * Holds the slow path of textBuffer, which moves the text to larger storage when an append lacks
 * room, and the string form of an indentation.
 */
#include "cvxc/cvx2c/headerText.h"

namespace cvx::compiler::cvx2c {

void textBuffer::grow(std::size_t more) {
  const std::size_t size = this->size();
  const std::size_t capacity = static_cast<std::size_t>(limit_ - data_.get());
  // A full 256-unit buffer needing 1 more gets 512, needing 600 gets 856.
  const std::size_t grownCapacity = std::max({size + more, capacity * 2, std::size_t{256}});
  std::unique_ptr<char16_t[]> grown(new char16_t[grownCapacity]); // not cleared: written before read
  if (size != 0) std::memcpy(grown.get(), data_.get(), size * sizeof(char16_t));
  data_ = std::move(grown);
  end_ = data_.get() + size;
  limit_ = data_.get() + grownCapacity;
}

std::u16string _getIdent(unsigned level) {
  return std::u16string(level, u'\t');
}

} // namespace cvx::compiler::cvx2c
