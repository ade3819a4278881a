// Settling an export's outcome (see exportOutcome.h).
#include "cvxrtool/exportOutcome.h"

#include "cvxgui/guiExports.h"
#include "cvxkern/engine.h"
#include "cvxrtool/resourceTerms.h"
#include "platform/textEncoding.h"

namespace cvx::rtool {

exportOutcome exportOutcome::raise(std::string_view text) {
  return {ending::raised, heapText(platform::utf8ToUtf16(text))};
}

void settle(const exportOutcome& outcome) {
  switch (outcome.how) {
  case exportOutcome::ending::returned:
    return;
  case exportOutcome::ending::failed:
    kernel::Run_Fail();
  case exportOutcome::ending::raised:
    CVX_XGI::XZBL_runXgiException(resourceErrorCode, outcome.text);
    // The error call does not return; should a registered error function come back, the kernel's
    // run-time error ends the call.
    kernel::Run_Fail();
  }
}

} // namespace cvx::rtool
