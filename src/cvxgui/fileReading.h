// Whole files read into memory for the library's loaders (pictures, metafiles): one reading loop
// that keeps the system's error code of a failed open and refuses files larger than the loader
// could use, so that a huge or endless file cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::gui {

struct fileContents {
  enum class outcome { read, cannotOpen, cannotRead };
  outcome result = outcome::cannotOpen;
  int openError = 0; // the system's error code when the file could not be opened
  std::vector<std::uint8_t> bytes;
  explicit operator bool() const { return result == outcome::read; }
};

// The bytes of the file (a UTF-16 name); cannotRead when a read fails or the file holds more
// than `limit` bytes.
fileContents fileBytes(const char16_t* name, std::size_t limit);

} // namespace cvx::gui
