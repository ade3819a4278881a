// Conversion of names to the ANSI code page for COFF objects; plain ASCII names, the usual case,
// are narrowed directly.
#include "cvxcgen/backend/ansiCodePage.h"

#include "platform/textEncoding.h"

namespace cvx::cgen {

std::string toAnsiNameOrStandIn(std::u16string_view text) {
  return tryToAnsiName(text).value_or("???toASCIIChar???");
}

std::optional<std::string> tryToAnsiName(std::u16string_view text) {
  std::string narrow(text.size(), '\0');
  if (narrowPlainAscii(text, narrow.data())) return narrow;
  return platform::utf16ToAnsiExact(text);
}

bool narrowPlainAscii(std::u16string_view text, char* out) {
  char16_t any = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    any |= text[i];
    out[i] = static_cast<char>(text[i]);
  }
  return any < 0x80;
}

} // namespace cvx::cgen
