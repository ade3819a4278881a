// Stand-in for the report of handler errors until the task window, the program's error handler
// and the message box exist: writes "c998" (not implemented) with the error's code and text to
// standard error, and keeps the guard that drops an error raised during a report.
#include "exceptionReport.h"
#include "platform/textEncoding.h"

#include <cstdio>

namespace cvx::gui {

namespace {
bool reporting = false;
} // namespace

void reportHandlerException(kernel::trapInfo_interface* error) {
  if (reporting || !error) return;
  reporting = true;
  const char16_t* text = error->getDescription();
  std::fprintf(stderr, "c998 xgi_ErrorMsg: not implemented; handler error %u %s\n",
               static_cast<unsigned>(error->getErrorCode()), text ? platform::utf16ToUtf8(text).c_str() : "");
  reporting = false;
}

} // namespace cvx::gui
