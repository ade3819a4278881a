// Scope classes and name tables report states a correct compiler never reaches through the
// tree's one internal-error exception: the raising class, the operation and a text. The phase
// driver reports it as an internal error of the running phase.
#pragma once

#include "cvxc/eTree/entityException.h"

#include <string_view>

namespace cvx::compiler::eTree {

using scopeInternalError = entityException;

[[noreturn]] inline void raiseScopeInternalError(std::u16string_view classInfo, std::u16string_view operation,
                                                 std::u16string_view text) {
  raiseEntityException(classInfo, operation, text);
}

} // namespace cvx::compiler::eTree
