// Small files read and written whole with as few system calls as the job takes: a file compared
// with what would be written, and a file written in one piece.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

// The content of the regular file at a native path, read with one open, one status query and
// reads up to the size that query gives. Empty (no value) when no entry of that name exists, a
// component of the path is not a directory, or the entry is not a regular file. Other failures
// raise fileError as readWholeFile does.
std::optional<std::vector<std::uint8_t>> readExistingFile(const std::string& nativePath);

// Creates the file at a native path, or truncates an existing one, and writes the bytes. Failures
// raise fileError with the operation that failed ("Create", "Write", "Close"); a file that was
// created but not written completely stays as far as it got.
void writeWholeFile(const std::string& nativePath, std::string_view bytes);

} // namespace cvx::platform
