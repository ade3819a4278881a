// Conversion of 8-bit texts of the system's ANSI code page to UTF-16 for the text form of terms.
// The run time may install the operating system's conversion; the default decodes Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace cvx::runtime {

using AnsiDecoder = std::u16string (*)(std::string_view text);
void setAnsiDecoder(AnsiDecoder decoder);
std::u16string decodeAnsi(std::string_view text);

} // namespace cvx::runtime
