// The PE image loader of cvxexec: checks an i386 executable image field by field against the file
// and its size of image, maps its headers and sections at its image base (or elsewhere, applying
// its base relocations), and binds its imports by name: cvxkern.dll and cvxrun.dll through the
// libraries' export tables, kernel32.dll's few services through systemImports.h. Anything else is
// refused.
#pragma once

#include "cvxexec/coffObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::exec {

struct mappedImage {
  std::uint8_t* base = nullptr;
  std::uint32_t size = 0;  // the size of image
  std::uint32_t entry = 0; // relative to the base
  bool relocated = false;
  // The thread-local storage directory (relative to the base; size 0 when there is none), checked
  // to lie inside the image.
  std::uint32_t tlsDirectory = 0, tlsDirectorySize = 0;
};

// Throws loadError with the reason; unbound imports are all listed in one reason.
mappedImage loadImage(const std::vector<std::uint8_t>& file);

} // namespace cvx::exec
