// Terms as the semantic-tree printer writes them, in plain characters for comparisons.
#pragma once

#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"

#include <string>
#include <string_view>

namespace cvx::compiler::eTree::testing {

// Prints a term or clause through eTreePP into a fresh stringOutput and narrows the text to one
// char per UTF-16 unit, so tests compare plain strings.
inline std::string utf8(std::u16string_view text) {
  std::string out;
  // Units from 0x80 up become '?', so different non-ASCII texts can compare equal.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

inline std::string printedTerm(const eTerm* term) {
  PrettyPrint::stringOutput out;
  PrettyPrint::eTreePP p(out, 0);
  p.pp_eTerm(term);
  return utf8(out.take());
}

inline std::string printedClause(const eClause* clause) {
  PrettyPrint::stringOutput out;
  PrettyPrint::eTreePP p(out, 0);
  p.pp_eClause(clause);
  return utf8(out.take());
}

} // namespace cvx::compiler::eTree::testing
