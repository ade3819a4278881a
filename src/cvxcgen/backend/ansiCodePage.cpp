// UTF-16 to Windows-1252: ASCII and Latin-1 map to themselves except 0x80-0x9F, whose bytes
// hold the typographic characters of the table below.
#include "cvxcgen/backend/ansiCodePage.h"

#include <array>

namespace cvx::cgen {

namespace {
// The characters of bytes 0x80-0x9F; 0 marks a byte that the code page leaves undefined.
constexpr std::array<char16_t, 32> highControlBlock = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<char> toAnsiByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (size_t i = 0; i < highControlBlock.size(); ++i)
    if (highControlBlock[i] != 0 && highControlBlock[i] == unit) return static_cast<char>(0x80 + i);
  return std::nullopt;
}
} // namespace

std::optional<std::string> toAnsiCodePage(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char16_t unit : text) {
    std::optional<char> byte = toAnsiByte(unit);
    if (!byte) return std::nullopt;
    result.push_back(*byte);
  }
  return result;
}

std::string toAnsiNameOrStandIn(std::u16string_view text) {
  return toAnsiCodePage(text).value_or("???toASCIIChar???");
}

} // namespace cvx::cgen
