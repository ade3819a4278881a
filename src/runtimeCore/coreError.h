// The exception through which the portable core of the run time reports a run-time error: its
// code and the argument texts of its message. The i386 run time catches it at its exported
// functions and raises the error through the kernel; host code may catch it directly.
#pragma once

#include "runtimeErrorCodes.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace cvx::runtime {

class CoreError : public std::runtime_error {
public:
  CoreError(ErrorCode code, std::vector<std::string> arguments = {});

  ErrorCode code() const { return code_; }
  const std::vector<std::string>& arguments() const { return arguments_; }

private:
  ErrorCode code_;
  std::vector<std::string> arguments_;
};

// The code's template with its "%" placeholders filled by the arguments in order (UTF-8).
std::string fillErrorTemplate(std::string_view pattern, const std::vector<std::string>& arguments);

[[noreturn]] void raiseCoreError(ErrorCode code, std::vector<std::string> arguments = {});

} // namespace cvx::runtime
