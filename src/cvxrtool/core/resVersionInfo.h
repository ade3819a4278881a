// The version resource (type 16, name 1) in the VS_VERSIONINFO layout: written from the fixed
// part and the string tables, read back, and one stamp patched in place.
//
// Layout (lengths in bytes, every node at a multiple of 4; wLength, wValueLength, wType u16):
//   root         total, 52, 0, "VS_VERSION_INFO" + NUL + zero word, the 52-byte fixed part
//   StringFileInfo  its length, 0, 1, "StringFileInfo" + NUL, one string table per block
//   string table its length, 0, 1, language and code page as 8 lower-case hex digits + NUL
//   String       6 + key with NUL padded to 4 + value with NUL (trailing zero word left out),
//                value length in units with the NUL, 1, key, value
//   VarFileInfo  64 + 4 x blocks, 0, 1, "VarFileInfo" + NUL + zero word, the translation:
//   Translation  32 + 4 x blocks, 4 x blocks, 0, "Translation" + NUL + zero word, per block its
//                language and code page (u16 each)
// Fixed part: 0xFEEF04BD, 0x00010000, file version high and low, product version high and low,
// flags mask 0x3F, file flags, OS, type, subtype, date 0 and 0.
#pragma once

#include "cvxrtool/core/resFileWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::rtool {

struct ResVersionHead {
  std::uint32_t fileVersionHigh = 0, fileVersionLow = 0;
  std::uint32_t productVersionHigh = 0, productVersionLow = 0;
  std::uint32_t fileFlags = 0, fileOs = 0, fileType = 0, fileSubtype = 0;
  bool operator==(const ResVersionHead&) const = default;
};

struct ResVersionPair {
  std::u16string key, value;
  bool operator==(const ResVersionPair&) const = default;
};

struct ResVersionBlock {
  std::uint32_t language = 0; // low 16 bits used
  std::uint32_t codePage = 0; // low 16 bits used
  std::vector<ResVersionPair> pairs;
  bool operator==(const ResVersionBlock&) const = default;
};

struct ResVersionInfo {
  ResVersionHead head;
  std::vector<ResVersionBlock> blocks;
};

// The resource's bytes; nothing when a length does not fit its 16-bit field.
std::optional<std::vector<std::uint8_t>> versionInfoData(const ResVersionHead& head,
                                                         const std::vector<ResVersionBlock>& blocks);

// Appends the version resource; an empty block list writes nothing. Lengths beyond 16 bits give
// 6005.
std::optional<ResGenError> gen_versioninfo(ResFileWriter& out, const ResVersionHead& head,
                                           const std::vector<ResVersionBlock>& blocks);

// The fixed part and the first string table (one block) of a version resource's bytes; its pair
// list ends early at a String whose lengths are malformed. Nothing when the data is too short
// for the fixed part and the first table's header, or the table's key is not 8 hex digits.
std::optional<ResVersionInfo> res_get_versioninfo(std::span<const std::uint8_t> data);

// Replaces, in a .res file held in memory, the value of the first String of a version resource
// that is the file's first entry, when that String's key equals `key`: the new value is cut to
// the old value's room and filled with zeros, no length changes. False (nothing changed) when
// the first entry is not the version resource with id 1, its data is 152 bytes or less, the
// String does not lie inside the data, or the key differs.
bool update_timeinfo(std::vector<std::uint8_t>& resFile, std::u16string_view key, std::u16string_view value);

} // namespace cvx::rtool
