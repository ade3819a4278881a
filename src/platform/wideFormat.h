// Formatting of UTF-16 texts in the style of the original platform's wvsprintfW: %[-][#][0][width]
// [.precision] with the types c, d, i, u, x, X, s (UTF-16 text), S (8-bit text) and the size
// prefixes h and l (hs/hc 8-bit, ls/lc UTF-16). Every argument is one 32-bit word; texts are
// addresses. Used for the texts of run-time errors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cvx::platform {

// Supplies the next argument word each time it is called.
using FormatArgumentSource = std::function<std::uint32_t()>;

// Formats at most maximumLength units (the result is cut there). A null text argument prints
// "(null)".
std::u16string formatWide(std::u16string_view format, const FormatArgumentSource& nextArgument,
                          std::size_t maximumLength = 1024);

} // namespace cvx::platform
