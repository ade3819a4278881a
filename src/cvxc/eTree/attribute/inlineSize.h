// The size rules of the "inline" argument attribute: which calculated values are sizes, and
// whether a size suits the inlined type (texts need one, at least one element long; an inlined
// structure takes none). Each rule records its diagnostic through the message manager and
// answers whether the attribute stays valid.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeInt.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::inlineSize {

// The calculated size value at valuePosition. A size is 0 .. 2147483647: a value outside, negative
// ones included, is refused with the warning c156 "The 'unexpected integral value N' is ignored
// here" at valuePosition, and the result is none (the attribute becomes erroneous).
std::optional<std::uint32_t> acceptSizeValue(const basicTypes::compileTimeInt_ex& value,
                                             const basicTypes::cursor& valuePosition);

// What the size check needs of the inlined argument's type.
struct inlinedType {
  bool mustHaveExplicitSize; // a string or string8 type
  std::uint32_t elementSize; // bytes of one element: 2 for string, 1 for string8
  std::u16string text;       // the type as messages name it
  basicTypes::cursor position;
};

// Checks the size (none when none was written or calculated) against the type; true when the
// attribute stays valid. A text type without a size: error c200 at the type, see-also at the
// attribute. A text size below one element: error c156 at the attribute, see-also at the type. A
// structure with a size: the same c156 as a warning.
bool checkSize(std::optional<std::uint32_t> size, const inlinedType& type,
               const basicTypes::cursor& attributePosition);

// The attribute's text in messages: "inline(16)" for a calculated size, "inline(<term>)" for a
// size term not calculated, "inline" without either.
std::u16string toMessage(std::optional<std::uint32_t> size,
                         const std::optional<std::u16string>& sizeTermText);

} // namespace cvx::compiler::eTree::inlineSize
