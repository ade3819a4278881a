// The exit-code store: one word, written by the goal, read when the goal has ended.
#include "cvxc/compiler/startUp/applicationExitCode.h"

#include <atomic>

namespace cvx::compiler {
namespace {
std::atomic<std::uint32_t> applicationExitCode{0};
}

void SetApplicationExitCode(std::uint32_t code) {
  applicationExitCode.store(code);
}
std::uint32_t GetApplicationExitCode() {
  return applicationExitCode.load();
}

} // namespace cvx::compiler
