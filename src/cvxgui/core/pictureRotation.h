// Turning a picture by quarter turns: mode 0 a copy, 1 a quarter turn anticlockwise, 2 a half
// turn, 3 a quarter turn clockwise. 8-bit pictures stay 8-bit with a full 256-entry colour table;
// every other depth comes back as 24 bits. Compressed (RLE8, RLE4) pictures are expanded first
// and come back uncompressed.
#pragma once

#include "byteFields.h"
#include "guiError.h"

#include <cstdint>
#include <vector>

namespace cvx::gui {

struct rotatedPicture {
  guiError error; // 6010 mode outside 0-3; 6101 data that is no valid picture; 6002 too large
  std::vector<std::uint8_t> dib;
};

rotatedPicture rotatePicture(byteView dib, std::int32_t mode);

} // namespace cvx::gui
