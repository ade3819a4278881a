// Conversion of UTF-16 names to the ANSI code page (Windows-1252) in which COFF objects store
// symbol, section and file names. A name with a character outside the code page has no ANSI form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvx::cgen {

std::optional<std::string> toAnsiCodePage(std::u16string_view text);

// The ANSI form of a name, or the stand-in text "???toASCIIChar???" when it has none.
std::string toAnsiNameOrStandIn(std::u16string_view text);

} // namespace cvx::cgen
