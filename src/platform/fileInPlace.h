// Files written and read in place by host path, never waiting (as an open would for a pipe): a
// whole new content written over a file (its old length cut only when it was longer), and a file
// held open to read its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::platform {

// Writes `bytes` as the whole content of the file at `path`, creating it when it does not exist
// (noted in its folder's cached listing). True when written; otherwise false with `error` the
// system's error number (0 when it gave none), the file emptied and removed so that nothing
// incomplete passes as sound.
bool rewriteFileInPlace(const std::string& path, std::span<const std::uint8_t> bytes, int& error);

// A file opened for reading, closed when this goes; opening it is also the test that it exists.
class fileForReading {
public:
  explicit fileForReading(const std::optional<std::string>& path);
  ~fileForReading();
  fileForReading(const fileForReading&) = delete;
  fileForReading& operator=(const fileForReading&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  // At most the first `count` bytes; none when they cannot be read (a directory, a read error).
  std::optional<std::vector<std::uint8_t>> readHead(std::size_t count) const;

private:
  int descriptor_;
};

// Whether `path` names a regular file (following links).
bool isRegularFile(const std::string& path);

} // namespace cvx::platform
