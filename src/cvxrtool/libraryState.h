// The library's module-wide state, used from one thread: the current resource file that the
// listing names and the readers open anew on every call, and the .res file being written from
// begin_resgen to end_resgen (held in memory and written whole when it ends).
#pragma once

#include "cvxrtool/core/resFileWriter.h"
#include "cvxrtool/core/resListing.h"

#include <optional>
#include <string>

namespace cvx::rtool {

struct currentResourceFile {
  std::u16string name;
  ResFileKind kind = ResFileKind::other;
};

struct resourceFileBeingWritten {
  std::u16string name;
  std::optional<ResFileWriter> writer; // empty outside begin_resgen ... end_resgen
};

currentResourceFile& currentFile();
resourceFileBeingWritten& fileBeingWritten();

// The located bytes of resource (type, number) of the current file, read anew.
struct locatedResource {
  bool opened = false;                            // false: the current file cannot be opened
  std::optional<std::vector<std::uint8_t>> bytes; // nothing: no such resource
};
locatedResource readCurrentResource(std::uint16_t type, std::uint32_t number);

} // namespace cvx::rtool
