// The exceptions of code generation: a frame offset or size outside 32 bits, and the context that
// the phase driver adds (the clause's text and position) to any exception escaping a clause.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cvx::compiler::Generation {

class generationOverflow : public std::overflow_error {
public:
  explicit generationOverflow(const std::string& what) : std::overflow_error(what) {}
};

// Raised with the exception it wraps nested (std::throw_with_nested).
class clauseGenerationException : public std::runtime_error {
public:
  explicit clauseGenerationException(const std::string& what) : std::runtime_error(what) {}
};

// Raises generationOverflow naming `what`.
[[noreturn]] void frameArithmeticOverflow(const char* what);

// Checked 32-bit frame arithmetic: a result outside the type raises generationOverflow naming `what`.
// Inline, since the frame layout does a few for every variable.
inline std::int32_t checkedSubtract(std::int32_t a, std::uint32_t b, const char* what) {
  std::int64_t result = std::int64_t(a) - std::int64_t(b);
  if (result < INT32_MIN || result > INT32_MAX) [[unlikely]]
    frameArithmeticOverflow(what);
  return static_cast<std::int32_t>(result);
}
inline std::int32_t checkedAdd(std::int32_t a, std::uint32_t b, const char* what) {
  std::int64_t result = std::int64_t(a) + std::int64_t(b);
  if (result < INT32_MIN || result > INT32_MAX) [[unlikely]]
    frameArithmeticOverflow(what);
  return static_cast<std::int32_t>(result);
}
inline std::uint32_t checkedAdd(std::uint32_t a, std::uint32_t b, const char* what) {
  std::uint32_t result;
  if (__builtin_add_overflow(a, b, &result)) [[unlikely]]
    frameArithmeticOverflow(what);
  return result;
}

} // namespace cvx::compiler::Generation
