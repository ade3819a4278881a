// Applying and instantiating substitutions.
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler {

using namespace eTree;

// Raises an internal error whatever the argument, which is never read; no return follows, so the
// function relies on internalError not returning.
const eTypeExpression* typeSubstitution::_substitute(const eTypeExpression*) {
  messageMgr::internalError(basicTypes::_createPredefinedCursor(),
                            u"typeSubstitution::_substitute: not available yet");
}

} // namespace cvx::compiler
