// Names in COFF objects (symbols, sections, files) are stored in the ANSI code page. A name
// with a character outside the code page is written as a fixed stand-in text.
#pragma once

#include <string>
#include <string_view>

namespace cvx::cgen {

// The ANSI form of a name, or the stand-in text "???toASCIIChar???" when it has none.
std::string toAnsiNameOrStandIn(std::u16string_view text);

// True when every unit of the name is below 0x80: its ANSI form is then the same characters, one
// byte each, and the caller may narrow it in place instead of converting it.
bool isPlainAscii(std::u16string_view text);

} // namespace cvx::cgen
