// Conversion of names to the ANSI code page for COFF objects; plain ASCII names, the usual case,
// are narrowed directly.
#include "cvxcgen/backend/ansiCodePage.h"

#include "platform/textEncoding.h"

namespace cvx::cgen {

std::string toAnsiNameOrStandIn(std::u16string_view text) {
  if (isPlainAscii(text)) return std::string(text.begin(), text.end());
  return platform::utf16ToAnsiExact(text).value_or("???toASCIIChar???");
}

bool isPlainAscii(std::u16string_view text) {
  char16_t any = 0;
  for (char16_t unit : text) any |= unit;
  return any < 0x80;
}

} // namespace cvx::cgen
