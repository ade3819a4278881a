// The `gen_` operations that copy a source file's bytes into the resource file being written:
// icons (images and their group), bitmaps, type libraries and other .res files. The source file
// is given as bytes; a file that is damaged or too short for what its headers claim is refused
// with 6005 before anything is written.
#pragma once

#include "cvxrtool/core/resFileWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cvx::rtool {

// One image entry (type 3) per image of the icon file, with the next icon ids, and the group
// (type 14) held back to the end of the file.
std::optional<ResGenError> gen_icon(ResFileWriter& out, std::span<const std::uint8_t> iconFile,
                                    std::int64_t id, const std::u16string& name);

// The first image of a cursor file (type 1: its hot spot, then the image as the directory gives
// its size and offset) with the next cursor id, and its group (type 12) at once.
std::optional<ResGenError> gen_cursor(ResFileWriter& out, std::span<const std::uint8_t> cursorFile,
                                      std::int64_t id, const std::u16string& name);

// The bitmap file without its 14-byte file header (type 2), padded inside DataSize.
std::optional<ResGenError> gen_bitmap(ResFileWriter& out, std::span<const std::uint8_t> bitmapFile,
                                      std::int64_t id, const std::u16string& name);

// The whole type-library file under the type "TYPELIB" and the name 1, padded inside DataSize.
void gen_typelibinfo(ResFileWriter& out, std::span<const std::uint8_t> typeLibrary);

// The entries of another .res file after its lead entry, as they stand; refused unless the file
// is a well-formed .res file.
std::optional<ResGenError> add_ResFile(ResFileWriter& out, std::span<const std::uint8_t> resFile);

} // namespace cvx::rtool
