// The report of an error that a program's event handler raised: the program's error handler when
// it has a task window, else the library's own report. An error raised while another is being
// reported is dropped.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::gui {

void reportHandlerException(kernel::trapInfo_interface* error);

} // namespace cvx::gui
