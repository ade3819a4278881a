// Reads a whole file in pieces, stopping as soon as it outgrows the caller's limit.
#include "fileReading.h"

#include "platform/textEncoding.h"

#include <cerrno>
#include <cstdio>

namespace cvx::gui {

// Appends 64 KB pieces to a vector until a short read marks the end, and reports the outcome with
// the bytes.
fileContents fileBytes(const char16_t* name, std::size_t limit) {
  fileContents contents;
  std::FILE* file = std::fopen(platform::hostBytesFromUtf16(name ? name : u"").c_str(), "rb");
  if (!file) {
    contents.openError = errno;
    return contents;
  }
  contents.result = fileContents::outcome::read;
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    contents.bytes.insert(contents.bytes.end(), buffer, buffer + got);
    // Exactly `limit` bytes still pass. The test follows each append, so at most one piece beyond
    // the limit is held before the bytes are dropped.
    if (contents.bytes.size() > limit || (got < sizeof buffer && std::ferror(file))) {
      contents.result = fileContents::outcome::cannotRead;
      contents.bytes.clear();
      break;
    }
    if (got < sizeof buffer) break;
  }
  std::fclose(file);
  return contents;
}

} // namespace cvx::gui
