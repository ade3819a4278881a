// Texts of numbers as the run time writes them: decimal integers, the C library's "%g" form of
// reals, and upper-case hexadecimal (the fixed 8-digit form of a 32-bit word and the short form).
#pragma once

#include <cstdint>
#include <string>

namespace cvx::runtime {

std::string decimalText(std::int64_t value);
std::string decimalText(std::uint64_t value);
inline std::string decimalText(std::int32_t value) {
  return decimalText(std::int64_t{value});
}
inline std::string decimalText(std::uint32_t value) {
  return decimalText(std::uint64_t{value});
}
// The C library's "%g" (six significant digits).
std::string gText(double value);
// Exactly 8 upper-case hexadecimal digits, most significant first.
std::string hex8Text(std::uint32_t word);
// Upper-case hexadecimal digits without leading zeros ("0" for 0).
std::string hexText(std::uint64_t value);
// Octal digits without leading zeros ("0" for 0).
std::string octalText(std::uint64_t value);

constexpr char upperHexDigits[] = "0123456789ABCDEF";

} // namespace cvx::runtime
