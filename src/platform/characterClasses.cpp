// Implements characterClasses.h with the C library's wide-character classes in C.UTF-8.
#include "platform/characterClasses.h"

#include <locale.h>
#include <wctype.h>

namespace cvx::platform {
namespace {

// Passes each code unit, widened to wint_t, to the C library together with one shared locale
// object, so the process's current locale has no influence. That object is made on first use,
// falls back to "C" if C.UTF-8 cannot be had, and is never freed.
locale_t classificationLocale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

} // namespace

bool isSpaceCharacter(char16_t c) {
  return iswspace_l(static_cast<wint_t>(c), classificationLocale()) != 0;
}
bool isLowerCaseCharacter(char16_t c) {
  return iswlower_l(static_cast<wint_t>(c), classificationLocale()) != 0;
}
bool isAlphabeticCharacter(char16_t c) {
  return iswalpha_l(static_cast<wint_t>(c), classificationLocale()) != 0;
}
bool isDigitCharacter(char16_t c) {
  return iswdigit_l(static_cast<wint_t>(c), classificationLocale()) != 0;
}
char16_t toLowerCaseCharacter(char16_t c) {
  // Half of a surrogate pair is no character by itself, so it is returned unchanged.
  if (c >= 0xD800 && c < 0xE000) return c;
  return static_cast<char16_t>(towlower_l(static_cast<wint_t>(c), classificationLocale()));
}

} // namespace cvx::platform
