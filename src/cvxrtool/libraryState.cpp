// The library's module-wide state (see libraryState.h).
#include "cvxrtool/libraryState.h"

#include "cvxrtool/resourceFiles.h"

namespace cvx::rtool {

// The static is built on the first call and the same object is returned by reference from then on,
// so what res_get_types stores here is what later readers see.
currentResourceFile& currentFile() {
  static currentResourceFile file;
  return file;
}

resourceFileBeingWritten& fileBeingWritten() {
  static resourceFileBeingWritten file;
  return file;
}

locatedResource readCurrentResource(std::uint16_t type, std::uint32_t number) {
  locatedResource result;
  const currentResourceFile& current = currentFile();
  // Before any listing the kind is still other, so opened stays false and the readers report that
  // the file cannot be loaded.
  if (current.kind == ResFileKind::other) return result;
  std::optional<std::vector<std::uint8_t>> file = readResourceFile(current.name);
  if (!file) return result;
  result.opened = true;
  const std::optional<ResLocation> location = current.kind == ResFileKind::image
                                                  ? locateImageResource(*file, type, number)
                                                  : locateResEntry(*file, type, number);
  if (!location) return result;
  // The resource is copied out because the file's bytes are freed when this call returns.
  const auto begin = file->begin() + static_cast<std::ptrdiff_t>(location->dataOffset);
  result.bytes.emplace(begin, begin + location->dataSize);
  return result;
}

} // namespace cvx::rtool
