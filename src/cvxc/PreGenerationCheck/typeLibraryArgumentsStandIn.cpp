// Stand-in until the normaliser of generic clauses can build type-library terms outside phase
// 11: a class without type arguments needs none; for a generic inherited class it reports c998,
// so that no call with missing arguments is generated.
#include "cvxc/PreGenerationCheck/typeLibraryArguments.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::preGenerationCheck {

std::optional<std::vector<const eTree::eTerm*>>
typeLibraryArguments(const cursor& at, eTree::eList<eTree::eTypeExpression> arguments) {
  if (arguments.empty()) return std::vector<const eTree::eTerm*>{};
  messageMgr::errorAndContinue(
      at, message::notimplemented(u"default constructor call of a generic inherited class"));
  return std::nullopt;
}

} // namespace cvx::compiler::preGenerationCheck
