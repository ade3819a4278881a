// The `gen_` operations that need no other library: string tables, accelerator tables and the
// manifest, each appended to a resource file being written. An operation that cannot write all
// it was given writes nothing and reports 6005 with a text naming it.
#pragma once

#include "cvxrtool/core/resFileWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::rtool {

struct ResString {
  std::int64_t id = 0;
  std::u16string text;

  bool operator==(const ResString&) const = default;
};

// One string-table entry per block of 16 ids (block number id / 16 + 1), each slot a length and
// the text without terminator. Duplicate ids, ids outside 0-65535 and texts over 65535 units are
// refused; an empty list writes nothing.
std::optional<ResGenError> gen_strings(ResFileWriter& out, const std::vector<ResString>& strings);

// Modifier bits of an accelerator as the GUI library gives them.
constexpr std::uint32_t accelShift = 1;
constexpr std::uint32_t accelControl = 2;
constexpr std::uint32_t accelAlt = 4;

struct ResAccelerator {
  std::uint32_t flags = 0;
  std::int64_t key = 0; // a character code, a GUI library key number, or 0x10000 + a virtual key
  std::int64_t command = 0;
};

// The virtual-key code a GUI library key is written as; nothing for a key that has none.
std::optional<std::uint16_t> acceleratorKeyCode(std::int64_t key);

// One accelerator table of 8-byte entries; an empty list writes nothing.
std::optional<ResGenError> gen_accel(ResFileWriter& out, std::int64_t id,
                                     const std::vector<ResAccelerator>& accelerators);

// The manifest (type 24, name 1): the 8-bit text without terminator.
void gen_manifestInfo(ResFileWriter& out, const std::string& text);

} // namespace cvx::rtool
