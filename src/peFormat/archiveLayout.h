// COFF archives (libraries) and the short import objects they hold. Text fields of a member
// header are ASCII padded with spaces; the fields of a short import header are little-endian.
//
//   signature        "!<arch>\n"
//   member header    60 bytes  {name[16], date[12], user[6], group[6], mode[8], size[10] (decimal,
//                              the body's bytes), "`\n"}, then the body, padded to an even offset
//   linker members   "/" (the symbol index) first, a second "/" may follow, "//" holds long names
//   short import     20 bytes  {u16 0, u16 0xFFFF, u16 version, u16 machine, u32 time stamp, u32
//                              size of the names that follow, u16 ordinal or hint, u16 type}, then
//                              the symbol's name and the DLL's name, both NUL-terminated
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::peformat {

namespace archive {
constexpr std::string_view signature{"!<arch>\n", 8};
constexpr std::string_view headerEnd{"`\n", 2};
} // namespace archive

namespace memberHeader {
constexpr std::size_t size = 60;
constexpr std::size_t name = 0, date = 16, user = 28, group = 34, mode = 40, bodySize = 48, end = 58;
constexpr std::size_t nameWidth = 16, dateWidth = 12, userWidth = 6, groupWidth = 6, modeWidth = 8,
                      bodySizeWidth = 10;
} // namespace memberHeader

namespace importHeader {
constexpr std::size_t size = 20;
constexpr std::size_t signature1 = 0, signature2 = 2, version = 4, machine = 6, timeStamp = 8, namesSize = 12,
                      ordinalOrHint = 16, type = 18;
constexpr std::uint16_t firstSignature = 0, secondSignature = 0xFFFF;
// The type field: the kind of import in bits 0-1, how the import name is found in bits 2-4.
constexpr unsigned nameTypeShift = 2;
constexpr std::uint16_t nameTypeMask = 7;
} // namespace importHeader

// How a short import object names what it imports.
namespace importNameType {
constexpr std::uint16_t ordinal = 0, name = 1, noPrefix = 2, undecorate = 3;
} // namespace importNameType

} // namespace cvx::peformat
