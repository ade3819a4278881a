// Files of the library over the platform's Windows-like file (see resourceFiles.h).
#include "cvxrtool/resourceFiles.h"

#include "platform/paths.h"

namespace cvx::rtool {

std::optional<std::string> resourceHostPath(std::u16string_view name) {
  // An empty name is refused here, before the platform layer is asked, so every function below
  // treats it as a file that is not there.
  if (name.empty()) return std::nullopt;
  return platform::hostPath(name);
}

std::optional<std::vector<std::uint8_t>> readResourceFile(std::u16string_view name,
                                                          platform::fileShare share) {
  const std::optional<std::string> path = resourceHostPath(name);
  if (!path) return std::nullopt;
  try {
    platform::lockableFile file;
    file.open(*path, platform::fileAccess::read, share, platform::fileCreation::openExisting);
    const std::uint64_t size = file.size();
    // The size is checked before the buffer is allocated, so a file of 2 GB or more gives nothing.
    if (size > 0x7FFFFFFFu) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read counts as a failure; the caller gets the whole file or nothing.
    if (file.readAt(0, bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
  } catch (const platform::systemCallError&) {
    return std::nullopt;
  }
}

namespace {

bool writeAll(std::u16string_view name, std::span<const std::uint8_t> bytes,
              platform::fileCreation creation) {
  const std::optional<std::string> path = resourceHostPath(name);
  if (!path) return false;
  try {
    platform::lockableFile file;
    const auto access = creation == platform::fileCreation::createAlways ? platform::fileAccess::write
                                                                         : platform::fileAccess::readWrite;
    file.open(*path, access, platform::fileShare::none, creation);
    // Writing starts at offset 0 and nothing here shortens the file. With openExisting, 40 bytes
    // written over a 100-byte file leave its last 60 bytes in place.
    const bool complete = file.writeAt(0, bytes.data(), bytes.size()) == bytes.size();
    if (complete) file.flush();
    // Closing inside the try turns a systemCallError raised here into false as well.
    file.close();
    return complete;
  } catch (const platform::systemCallError&) {
    return false;
  }
}

} // namespace

bool writeResourceFile(std::u16string_view name, std::span<const std::uint8_t> bytes) {
  // The file is created even for an empty span, which writeBitmap relies on to try the target
  // before it reads the resource.
  return writeAll(name, bytes, platform::fileCreation::createAlways);
}

bool rewriteResourceFile(std::u16string_view name, std::span<const std::uint8_t> bytes) {
  return writeAll(name, bytes, platform::fileCreation::openExisting);
}

bool isReadOnlyResourceFile(std::u16string_view name) {
  const std::optional<std::string> path = resourceHostPath(name);
  // A name without a host path answers false, the same as a writable file.
  return path && platform::isReadOnlyFile(*path);
}

} // namespace cvx::rtool
