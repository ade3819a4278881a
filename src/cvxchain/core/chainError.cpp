// The engine's error object and the mapping of operating-system failures to library codes.
#include "cvxchain/core/chainError.h"

namespace cvx::chain {

// Builds the exceptions the engine throws, joining the code and its description in what(), and
// turns Windows codes 2 and 32 into library codes while wrapping the rest as osNativeError.
static std::string describe(std::uint32_t code, std::uint32_t osCode) {
  if (code == osNativeError) return "OS error: " + std::to_string(osCode);
  return "Unknown Error";
}

// Code 1336 with Windows code 5 gives the what() string "1336 OS error: 5".
chainError::chainError(std::uint32_t code, std::uint32_t osCode)
    : std::runtime_error(std::to_string(code) + " " + describe(code, osCode)), code_(code), osCode_(osCode) {}

std::string chainError::text() const {
  return describe(code_, osCode_);
}

void raise(std::uint32_t code) {
  throw chainError(code);
}

void raiseOsError(std::uint32_t windowsCode) {
  if (windowsCode == 2) raise(unableOpenDb);
  if (windowsCode == 32) raise(dbAlreadyOpen);
  throw chainError(osNativeError, windowsCode);
}

} // namespace cvx::chain
