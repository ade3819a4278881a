// The host form of the kernel's exit-code store: the program goal hands its exit code over with
// SetApplicationExitCode, and RunGoal returns the value stored last.
#pragma once

#include <cstdint>

namespace cvx::compiler {

void SetApplicationExitCode(std::uint32_t code);
std::uint32_t GetApplicationExitCode();

} // namespace cvx::compiler
