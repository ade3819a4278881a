// Reading of number texts that the compiler and the run time share, independent of the process
// locale: decimal reals in the notation of the term text ("1.5", "2e-3", "-7.25E+10"), and 32-bit
// integers written in decimal, "0x" hexadecimal or "0o" octal, read as the term reader reads a
// value of a signed 32-bit domain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::runtime {

enum class NumberTextError : std::uint8_t { none, notANumber, overflow };

struct RealFromText {
  double value = 0;
  std::size_t length = 0; // characters read; 0 when no real starts the text
  NumberTextError error = NumberTextError::notANumber;
};

// The longest real at the start of `text`: an optional sign, digits with an optional fraction
// after ".", an optional exponent after "e" or "E". The value is the nearest double. A magnitude
// beyond the largest double is overflow; one below the smallest becomes zero, as C's strtod does.
RealFromText realFromText(std::string_view text);
RealFromText realFromText(std::u16string_view text);

struct Int32FromText {
  std::int32_t value = 0;
  NumberTextError error = NumberTextError::notANumber;
};

// The whole text as a value of a signed 32-bit domain: decimal up to 2147483647, hexadecimal and
// octal texts as bit patterns up to 0xFFFFFFFF (so "0xFFFFFFFF" is -1); no sign, no blanks.
Int32FromText int32FromText(std::u16string_view text);

} // namespace cvx::runtime
