// Maps the kinds of compile-time arithmetic errors to the compiler's diagnostics.
#include "cvxc/Support/basicTypes/compileTimeIntDiagnostic.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::compileTimeIntSupport {

message::message _errorMessage(const compileTimeIntError& error) {
  if (error.getKind() == compileTimeIntError::kind::divideByZero) return message::divisionbyzero();
  return message::numericoverflow(error.expression());
}

void reportError(const basicTypes::cursor& where, const compileTimeIntError& error) {
  messageMgr::errorAndContinue(where, _errorMessage(error));
}

} // namespace cvx::compiler::compileTimeIntSupport
