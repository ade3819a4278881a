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

// Checked 32-bit frame arithmetic: a result outside the type raises generationOverflow naming `what`.
std::int32_t checkedSubtract(std::int32_t a, std::uint32_t b, const char* what);
std::int32_t checkedAdd(std::int32_t a, std::uint32_t b, const char* what);
std::uint32_t checkedAdd(std::uint32_t a, std::uint32_t b, const char* what);

} // namespace cvx::compiler::Generation
