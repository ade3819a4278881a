// The library's files, through the platform layer: names are the program's (compiler-form)
// names, read whole with no sharing, and written anew with every failure reported.
#pragma once

#include "platform/lockableFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::rtool {

// The whole file, opened read-only (existing files only) with the given sharing; nothing when it
// cannot be opened or read.
std::optional<std::vector<std::uint8_t>>
readResourceFile(std::u16string_view name, platform::fileShare share = platform::fileShare::none);

// Creates the file anew (no sharing) and writes the bytes; false when it cannot be created or
// written completely.
bool writeResourceFile(std::u16string_view name, std::span<const std::uint8_t> bytes);

// Rewrites bytes of an existing file in place, opened for reading and writing; false on failure.
bool rewriteResourceFile(std::u16string_view name, std::span<const std::uint8_t> bytes);

// True when the name is an existing file that may not be written.
bool isReadOnlyResourceFile(std::u16string_view name);

// The host path of a program's name; nothing when it cannot live on this host.
std::optional<std::string> resourceHostPath(std::u16string_view name);

} // namespace cvx::rtool
