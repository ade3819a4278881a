// The integral constants of a scope in its header: the values that fit 32 bits as one
// enumeration, wider values as 64-bit static constants after it; other constants write nothing.
#pragma once

#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/cvx2c/headerText.h"
#include "cvxc/eTree/eTreeForward.h"

#include <optional>
#include <string>

namespace cvx::compiler::cvx2c {

// The enumerator text of a value that fits 32 bits: 2147483648 as "0x80000000", a signed 32-bit
// value in decimal, an unsigned one above it by its bits read as signed (4294967295 is "-1");
// nothing for a wider value.
std::optional<std::u16string> enumeratorText(basicTypes::compileTimeInt_ex value);
// The declaration of a value wider than 32 bits, exact: "static const __int64 name = ...LL;", or
// "unsigned __int64" and "ULL" above the signed 64-bit range.
std::u16string wideConstantText(std::u16string_view name, basicTypes::compileTimeInt_ex value);

void writeIntegralConstants(eTree::eScope& scope, headerText& out);

} // namespace cvx::compiler::cvx2c
