// The reports of the option reader, all message c071 through the message manager: recorded as
// errors without a position (an #options directive's own reports carry its position).
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"

#include <string_view>

namespace cvx::compiler::optionReports {

// "The invalid option '%'".
void invalidOption(std::u16string_view text);
void invalidOptionAt(const basicTypes::cursor& where, std::u16string_view text);
// "Unexpected value '%' for '%' option".
void unexpectedValue(std::u16string_view value, std::u16string_view optionName);
// "% cannot use the value %", the option's name first.
void wrongValue(std::u16string_view valueText, std::u16string_view optionName);
// "Recursive usage of the file % in the redirection" as a fatal error; raises.
[[noreturn]] void recursiveRedirection(std::u16string_view fileName);

} // namespace cvx::compiler::optionReports
