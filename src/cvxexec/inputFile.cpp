// Reading cvxexec's input files (see inputFile.h).
#include "cvxexec/inputFile.h"

#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cstdio>

namespace cvx::exec {

// Catches only the platform layer's fileError, prints the path with the system's message converted
// to UTF-8, and returns nullopt, so a caller need only test the result.
std::optional<std::vector<std::uint8_t>> readInputFile(const char* path) {
  try {
    return platform::readWholeFile(path, largestInputFile);
  } catch (const platform::fileError& error) {
    std::fprintf(stderr, "cvxexec: %s: cannot be read (%s)\n", path,
                 platform::utf16ToUtf8(error.systemMessage()).c_str());
    return std::nullopt;
  }
}

} // namespace cvx::exec
