// The fatal-error line of a tool's main (see toolMain.h).
#include "platform/toolMain.h"

#include <cstdio>
#include <new>

namespace cvx::platform {

void reportToolFailure(const char* toolName, const std::exception_ptr& caught) {
  // Written piece by piece to the unbuffered standard error: nothing here needs the heap.
  std::fputs(toolName, stderr);
  std::fputs(": fatal error: ", stderr);
  try {
    std::rethrow_exception(caught);
  } catch (const std::bad_alloc&) {
    std::fputs("out of memory", stderr);
  } catch (const std::exception& e) {
    // A file error's text names the file, the operation and the reason.
    std::fputs(e.what(), stderr);
  } catch (...) {
    std::fputs("an exception of unknown type", stderr);
  }
  std::fputs("\n", stderr);
}

} // namespace cvx::platform
