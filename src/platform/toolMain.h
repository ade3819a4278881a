// The outermost frame of a command-line tool's main. What escapes the tool's own error handling
// ends the run in order, with one line on standard error and the tool's failure code, rather than
// as an abort: memory the system does not give (std::bad_alloc), a file that cannot be read or
// written, any other exception.
//   int main(int argc, char** argv) {
//     return cvx::platform::runTool("cvxres", exitFailed, [&] { return realMain(argc, argv); });
//   }
#pragma once

#include <exception>

namespace cvx::platform {

// Writes "TOOL: fatal error: WHAT" for the exception to standard error without allocating
// memory for the out-of-memory case.
void reportToolFailure(const char* toolName, const std::exception_ptr& caught);

template <class Body> int runTool(const char* toolName, int failureCode, Body&& body) {
  try {
    return body();
  } catch (...) {
    reportToolFailure(toolName, std::current_exception());
    return failureCode;
  }
}

} // namespace cvx::platform
