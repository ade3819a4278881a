// Raising the library's errors through the kernel, and the library's string table (only 1336).
#include "cvxchain/callOutcome.h"

#include "cvxkern/kernel.h"

namespace cvx::chain::exports {
namespace {

// The address that names this library to the kernel's string tables.
char chainModuleTag;

const kernel::ErrorText chainTexts[] = {{osNativeError, u"OS error: %d"}};

struct textRegistration {
  textRegistration() { kernel::RegisterErrorTexts(&chainModuleTag, chainTexts, 1); }
} registration;

} // namespace

void raiseThroughKernel(std::uint32_t code, std::uint32_t osCode) {
  if (code == osNativeError) kernel::RunTimeErrorFromModule(&chainModuleTag, code, osCode);
  if (code == copyFailed) kernel::CVX_ErrorExit(code);
  kernel::RunTimeError(code);
}

void settle(callOutcome outcome) {
  switch (outcome.how) {
  case callOutcome::ending::returned:
    return;
  case callOutcome::ending::failed:
    kernel::Run_Fail();
  case callOutcome::ending::raised:
    raiseThroughKernel(outcome.code, outcome.osCode);
  }
}

} // namespace cvx::chain::exports
