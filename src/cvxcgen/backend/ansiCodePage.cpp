#include "cvxcgen/backend/ansiCodePage.h"

#include "platform/textEncoding.h"

namespace cvx::cgen {

std::string toAnsiNameOrStandIn(std::u16string_view text) {
  return platform::utf16ToAnsiExact(text).value_or("???toASCIIChar???");
}

} // namespace cvx::cgen
