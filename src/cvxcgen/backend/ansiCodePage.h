// Names in COFF objects (symbols, sections, files) are stored in the ANSI code page. A name
// with a character outside the code page is written as a fixed stand-in text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvx::cgen {

// The ANSI form of a name, or the stand-in text "???toASCIIChar???" when it has none.
std::string toAnsiNameOrStandIn(std::u16string_view text);
// The ANSI form of a name, or none when a character has none: for callers that report the name.
std::optional<std::string> tryToAnsiName(std::u16string_view text);

// Writes the name's units as bytes to `out` (text.size() of them) and tells whether all were
// below 0x80: they are then the name's ANSI form, and otherwise `out` holds nothing of use. Plain
// ASCII names, the usual case, are so narrowed in place instead of converted.
bool narrowPlainAscii(std::u16string_view text, char* out);

} // namespace cvx::cgen
