// Names for the factories, and the size of the nodes made most often.
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree {

// Made for most terms by type analysis: two words.
static_assert(sizeof(void*) != 8 || sizeof(eTypeExpression::typemetavariable) == 16);

eName mkName(std::u16string_view text) {
  return eName{runtime::InsertSymbol(text), currentRegion().copyText(text)};
}

} // namespace cvx::compiler::eTree
