// The check of a format string against the arguments of a call, done for every call of a
// predicate whose argument carries the "formatstring" attribute and whose format is a string
// literal: conversions ("%", flags, width, precision, a letter) and the values after the fixed
// arguments must pair up in number, and each letter must suit the value's run-time type kind.
// Mismatches are warnings (c801); the check never changes the program.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "runtimeCore/typeNames.h"

#include <optional>
#include <span>
#include <string_view>

namespace cvx::compiler::eTree::formatString {

using runtime::TypeKind;

// One term after the fixed arguments of a call, as the check sees it.
struct trailingTerm {
  std::optional<TypeKind> kind; // the run-time kind of the term's type; none when it has none
  basicTypes::cursor position;
  bool isPassedOnEllipsis = false; // the "..." of the calling predicate, passed on
};

// How the trailing terms come: after each value's type library (the predicates whose calls carry
// type libraries), or bare (c and native-convention predicates, which get none).
enum class trailingLayout { pairedWithTypeLibrary, bare };

// The conversion letters that a value of the kind accepts; empty for a kind that accepts none
// and for a type without a kind.
std::u16string_view acceptedLetters(std::optional<TypeKind> kind);

// Checks `format` (the literal's text, at formatPosition) against the trailing terms of one call
// and records the warnings through the message manager: at most one count warning, at the format;
// a type warning at each value whose letter does not suit it. Nothing is checked when the only
// trailing term is a passed-on "...". Works in a loop over any number of conversions.
void checkAll(const basicTypes::cursor& formatPosition, std::u16string_view format,
              std::span<const trailingTerm> trailing,
              trailingLayout layout = trailingLayout::pairedWithTypeLibrary);

} // namespace cvx::compiler::eTree::formatString
