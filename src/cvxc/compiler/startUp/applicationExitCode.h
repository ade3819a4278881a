// The host form of the kernel's exit-code store: the program goal hands its exit code over with
// SetApplicationExitCode, and the process ends with the value stored last (compiler/main.cpp).
#pragma once

#include <cstdint>

namespace cvx::compiler {

void SetApplicationExitCode(std::uint32_t code);
std::uint32_t GetApplicationExitCode();

} // namespace cvx::compiler
