// The diagnostic for a failed compile-time calculation: the callers of compileTimeIntSupport
// catch compileTimeIntError and record it here at the position of the expression, so a constant
// division by zero or an overflow is an error of the program, never an internal error.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/Support/message/message.h"

namespace cvx::compiler::compileTimeIntSupport {

// c225 "Division by zero" for a zero divisor; c302 "Numeric overflow for the value '%'" with the
// failing expression or value otherwise.
message::message _errorMessage(const compileTimeIntError& error);
// Records _errorMessage as an error at where and continues.
void reportError(const basicTypes::cursor& where, const compileTimeIntError& error);

} // namespace cvx::compiler::compileTimeIntSupport
