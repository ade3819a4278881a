// The size rules of the inline attribute (see inlineSize.h).
#include "cvxc/eTree/attribute/inlineSize.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::eTree::inlineSize {
namespace {

// This is the largest signed 32-bit number, so the cast in acceptSizeValue loses nothing.
constexpr std::int64_t largestSize = 2147483647;

} // namespace

// Zero passes here, because the type is not known at this point; checkSize refuses it later for a
// text type.
std::optional<std::uint32_t> acceptSizeValue(const basicTypes::compileTimeInt_ex& value,
                                             const basicTypes::cursor& valuePosition) {
  // An unsigned value of 2^63 and above reads negative here and is refused with the rest.
  if (value.value >= 0 && value.value <= largestSize) return static_cast<std::uint32_t>(value.value);
  messageMgr::warning(valuePosition, message::unexpectedstatementisignored(
                                         u"unexpected integral value " +
                                         compileTimeIntSupport::_compilerInt2String_ex(value)));
  return std::nullopt;
}

bool checkSize(std::optional<std::uint32_t> size, const inlinedType& type,
               const basicTypes::cursor& attributePosition) {
  // A missing size is an error only for a text type; a structure is valid just because it has
  // none.
  if (!size) {
    if (!type.mustHaveExplicitSize) return true;
    messageMgr::errorAndContinue(type.position, message::inlinetypesizeexpected(type.text));
    messageMgr::seeAlso(attributePosition);
    return false;
  }
  // For a string of 2-byte elements size 2 passes and 1 is refused; for string8 1 passes and 0 is
  // refused. A structure gets past this line with whatever size it has.
  if (type.mustHaveExplicitSize && *size >= type.elementSize) return true;
  const message::message refused = message::unexpectedstatementisignored(
      u"unexpected size value " + decimalText(*size) + u" for the inline type '" + type.text + u"'");
  // Both branches make the attribute invalid; only the severity differs.
  if (type.mustHaveExplicitSize)
    messageMgr::errorAndContinue(attributePosition, refused);
  else
    messageMgr::warning(attributePosition, refused);
  messageMgr::seeAlso(type.position);
  return false;
}

std::u16string toMessage(std::optional<std::uint32_t> size,
                         const std::optional<std::u16string>& sizeTermText) {
  // The calculated size wins over the written term, so a term 4*4 reads inline(4*4) before
  // calculation and inline(16) after it.
  if (size) return u"inline(" + decimalText(*size) + u")";
  if (sizeTermText) return u"inline(" + *sizeTermText + u")";
  return u"inline";
}

} // namespace cvx::compiler::eTree::inlineSize
