// The program's module for resource look-ups (see programResources.h).
#include "programResources.h"

#include "cvxkern/startup.h"

namespace cvx::gui {

const void* programModule() {
  return kernel::GetHinstanceFromWinMain();
}

const void* moduleOrProgram(const void* module) {
  return module ? module : programModule();
}

} // namespace cvx::gui
