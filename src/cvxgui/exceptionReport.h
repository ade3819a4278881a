// The report of an error that a program's event handler raised: the program's error handler when
// one is set and the task window exists, else the library's own report in a message box. An
// error raised while another is being reported is dropped.
#pragma once

#include "cvxkern/kernelTypes.h"

#include <string>

namespace cvx::gui {

void reportHandlerException(kernel::trapInfo_interface* error);

// The first line of the library's own report: the error's code and text, or the fixed line
// "XGI: Nested exception cannot be handled" when there is no error to name.
std::u16string errorReportLine(const kernel::trapInfo_interface* error);

} // namespace cvx::gui
