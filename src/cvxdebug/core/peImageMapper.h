// Mapping a PE image file as a loader maps it, into a sparse image: headers and sections at the
// image base, the rest of each section's pages zero, everything else unreadable. The symbol map of
// a "CVXMAP" section, when the image has one, names its addresses.
#pragma once

#include "cvxdebug/core/sparseImage.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace cvx::debug {

struct peMapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct mappedPeImage {
  sparseImage memory;
  std::uint32_t imageBase = 0;
  std::uint32_t sizeOfImage = 0;
  // Image base + the first code section's address (0 when it has none).
  std::uint32_t codeStart = 0;
  std::uint32_t codeSize = 0;
  bool hasCvxMap = false;
  std::map<std::uint32_t, std::u16string> symbols; // from "CVXMAP"
};

// Throws peMapError with the reason for a file that is not an i386 PE image or whose headers lead
// outside the file or the size of image.
mappedPeImage mapPeImage(const std::vector<std::uint8_t>& file);

} // namespace cvx::debug
