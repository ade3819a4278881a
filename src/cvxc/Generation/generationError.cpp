// Checked frame arithmetic.
#include "cvxc/Generation/generationError.h"

namespace cvx::compiler::Generation {

namespace {
[[noreturn]] void overflow(const char* what) {
  throw generationOverflow(std::string("Arithmetic overflow in the frame layout: ") + what);
}
} // namespace

std::int32_t checkedSubtract(std::int32_t a, std::uint32_t b, const char* what) {
  std::int64_t result = std::int64_t(a) - std::int64_t(b);
  if (result < INT32_MIN || result > INT32_MAX) overflow(what);
  return static_cast<std::int32_t>(result);
}

std::int32_t checkedAdd(std::int32_t a, std::uint32_t b, const char* what) {
  std::int64_t result = std::int64_t(a) + std::int64_t(b);
  if (result < INT32_MIN || result > INT32_MAX) overflow(what);
  return static_cast<std::int32_t>(result);
}

std::uint32_t checkedAdd(std::uint32_t a, std::uint32_t b, const char* what) {
  std::uint32_t result;
  if (__builtin_add_overflow(a, b, &result)) overflow(what);
  return result;
}

} // namespace cvx::compiler::Generation
