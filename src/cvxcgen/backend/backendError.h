// The exception through which the back end reports a broken contract of its API (an internal
// error of the compiler, never a diagnostic of the user's program): a wrong operand for an
// instruction form, a handle used without an object file, a jump that does not fit its form.
#pragma once

#include <stdexcept>
#include <string>

namespace cvx::cgen {

class backendError : public std::logic_error {
public:
  explicit backendError(const std::string& what) : std::logic_error(what) {}
};

// Checks a contract that the caller must keep; always on, whatever the build type.
inline void backendAssert(bool condition, const char* message) {
  if (!condition) throw backendError(message);
}

} // namespace cvx::cgen
