// Variable debug information.
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "runtimeCore/coreError.h"

namespace cvx::compiler::eTree {

variableInfo_deb* variableInfo_deb::_new() {
  return currentRegion().make<variableInfo_deb>();
}

void variableInfo_deb::sourceCursor(const cursor& position) {
  // Only the first position is kept; forceValueCursor is the way to overwrite it.
  if (!sourceCursor_) sourceCursor_ = position;
}

cursor variableInfo_deb::sourceCursor() const {
  return sourceCursor_ ? *sourceCursor_ : basicTypes::_createPredefinedCursor();
}

void variableInfo_deb::maybeUpdateStartCursor(const cursor& position) {
  // Only the start moves: a stored range 40 to 45 and an occurrence at 10 to 12 give 10 to 45.
  if (sourceCursor_ && position.start < sourceCursor_->start) sourceCursor_->start = position.start;
}

void variableInfo_deb::forceValueCursor(const cursor& position) {
  // A predefined cursor is ignored, so it neither replaces a real position nor marks the cursor as
  // forced.
  if (basicTypes::isPredefinedCursor(position)) return;
  sourceCursor_ = position;
  isForcedValueCursor_ = true;
}

void variableInfo_deb::getSourceRangeForBrowseInfo(const eCursorInfo& clause, basicTypes::packedCursor& start,
                                                   basicTypes::packedCursor& end) const {
  if (isForcedValueCursor_ && sourceCursor_) {
    start = sourceCursor_->start;
    end = sourceCursor_->end;
    return;
  }
  const cursor clauseCursor = clause._getCursor();
  // The end comes from the clause: a variable at 40 to 45 in a clause ending at 200 is shown from
  // 40 to 200. A clause end of 0xFFFFFFFF gives no range.
  if (sourceCursor_ && !basicTypes::isPredefinedCursor(*sourceCursor_) && clauseCursor.end != 0xFFFFFFFFu) {
    start = sourceCursor_->start;
    end = clauseCursor.end;
    return;
  }
  start = end = 0xFFFFFFFFu;
}

// The index counts words, not bytes, and the vector must already be large enough, since at()
// throws beyond its end. An offset of -8 is written as F8 FF FF FF.
void variableInfo_deb::fillBinary(std::vector<std::uint8_t>& binary, std::uint32_t index,
                                  eList<std::int32_t> offsets) {
  for (const std::int32_t* value : offsets) {
    const auto word = static_cast<std::uint32_t>(*value);
    for (int b = 0; b < 4; ++b)
      binary.at(std::size_t(index) * 4 + b) = static_cast<std::uint8_t>(word >> (8 * b));
    ++index;
  }
}

std::vector<std::uint8_t> variableInfo_deb::_getIntegerOffsets(std::uint32_t n) const {
  if (n > 0x7FFFFFFFu) runtime::raiseCoreError(runtime::ErrorCode::valueOutOfRange);
  // The sum is taken in 64 bits so that it cannot wrap before the size test. Two offsets and n = 3
  // give 6 words, or 24 bytes.
  const std::uint64_t words = 1ull + offsetsFromFunctor_.size() + n;
  if (words * 4 > 0xFFFFFFFFull) runtime::raiseCoreError(runtime::ErrorCode::integerOverflow);
  // The zero fill already supplies the n trailing words.
  std::vector<std::uint8_t> binary(static_cast<std::size_t>(words * 4), 0);
  // A missing stack offset is written as 0, so a reader cannot tell it from a real offset of 0.
  const auto stack = static_cast<std::uint32_t>(stackOffset_.value_or(0));
  for (int b = 0; b < 4; ++b) binary[b] = static_cast<std::uint8_t>(stack >> (8 * b));
  fillBinary(binary, 1, offsetsFromFunctor_);
  return binary;
}

void variableInfo_deb::unboxedArgumentOpt(const eLocation* location) {
  checkFieldStore(*this, location, "unboxedargumentopt");
  unboxedArgument_ = location;
}

void variableInfo_deb::addFunctorComponentField(const componentField& field) {
  componentFields_ = holderRegion().make<fieldCell>(fieldCell{field, componentFields_});
}

void variableInfo_deb::functorComponentFields_nd(eYield<const componentField&> yield) const {
  for (const fieldCell* c = componentFields_; c; c = c->next)
    if (!yield(c->field)) return;
}

} // namespace cvx::compiler::eTree
