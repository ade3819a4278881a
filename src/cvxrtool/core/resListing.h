// The resource browser's listing of a compiled resource file: rows of values and names, and the
// locator that finds a listed resource's bytes again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::rtool {

// Row values: a standard type number (1-6, 9, 10, 15, 16), 99 for any other type, or 100 + the
// resource number for a resource row, which belongs to the type row before it.
constexpr std::int32_t otherTypeRow = 99;
constexpr std::int32_t resourceRowBase = 100;
constexpr std::size_t maximumRows = 1200;
// Name buffer of a row named by an ordinal, in UTF-16 units without the terminator.
constexpr std::size_t longestGroupName = 126;
// File names of this length or longer are refused.
constexpr std::size_t longestFileName = 255;

struct ResListing {
  std::vector<std::int32_t> values;
  std::vector<std::u16string> names;
  int status = 0; // 0 listed (possibly empty), 2 the file could not be opened
};

enum class ResFileKind { resFile, image, other };

// The kind a file name stands for: .res or .RES a compiled resource file; .exe, .EXE, .dll or
// .DLL an executable image; anything else (mixed case included) neither.
ResFileKind classifyResourceFileName(std::u16string_view fileName);

// Lists the entries of a compiled resource file held in memory. A file whose lead entry is not
// {DataSize 0, HeaderSize 32}, a damaged entry, more than `maximumRows` rows or a group name
// longer than `longestGroupName` give an empty listing; a group whose images have no rows ends
// the listing early with the rows so far. The status is always 0.
ResListing listResFile(std::span<const std::uint8_t> file);

// Reads a whole file; returns nothing when it cannot be opened or read.
using ResFileReader = std::function<std::optional<std::vector<std::uint8_t>>(std::u16string_view)>;

// Lists the resources of a 32-bit executable image (PE32) held in memory: type rows in the
// order of the root directory, each followed by its resources' rows; an image row is named by
// the decimal id of the group that lists it first. A file that is not a PE32 image, has no
// resource section, holds a directory or data entry outside the file or gives more than
// `maximumRows` rows lists nothing.
ResListing listImageFile(std::span<const std::uint8_t> file);

// The listing of a named file: the extension decides the walk; other names and names of
// `longestFileName` characters or more list nothing with status 0 without reading the file; a
// file that cannot be read gives status 2.
ResListing listResourceFile(std::u16string_view fileName, const ResFileReader& readFile);

struct ResLocation {
  std::uint64_t dataOffset = 0;
  std::uint32_t dataSize = 0;
};

// Finds the first entry of the given type number and resource number (the ordinal, or for a
// string name its number in the listing's count of string-named entries outside groups).
std::optional<ResLocation> locateResEntry(std::span<const std::uint8_t> file, std::uint16_t typeNumber,
                                          std::uint32_t resourceNumber);

// Finds the first resource of an image with the given type and resource number (the low 16 bits
// of their directory name fields), in its first language.
std::optional<ResLocation> locateImageResource(std::span<const std::uint8_t> file, std::uint16_t typeNumber,
                                               std::uint32_t resourceNumber);

} // namespace cvx::rtool
