// Names for the factories.
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree {

eName mkName(std::u16string_view text) {
  return eName{runtime::InsertSymbol(text), currentRegion().copyText(text)};
}

} // namespace cvx::compiler::eTree
