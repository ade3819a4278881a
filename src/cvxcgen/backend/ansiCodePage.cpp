// Conversion of names to the ANSI code page for COFF objects; plain ASCII names, the usual case,
// are narrowed directly.
#include "cvxcgen/backend/ansiCodePage.h"

#include "platform/textEncoding.h"

#include <cstdint>
#include <cstring>

namespace cvx::cgen {

std::string toAnsiNameOrStandIn(std::u16string_view text) {
  return tryToAnsiName(text).value_or("???toASCIIChar???");
}

std::optional<std::string> tryToAnsiName(std::u16string_view text) {
  std::string narrow(text.size(), '\0');
  if (narrowPlainAscii(text, narrow.data())) return narrow;
  return platform::utf16ToAnsiExact(text);
}

namespace {
using eightUnits = std::uint16_t __attribute__((vector_size(16)));
using eightBytes = std::uint8_t __attribute__((vector_size(8)));
} // namespace

bool narrowPlainAscii(std::u16string_view text, char* out) {
  // accelerate runs of eight units (an object file holds thousands of names of some thirty
  // units): the low byte of each unit is taken, and the units are or-ed together
  size_t i = 0;
  eightUnits anyOfRuns{};
  for (; i + 8 <= text.size(); i += 8) {
    eightUnits run;
    std::memcpy(&run, text.data() + i, sizeof run);
    anyOfRuns |= run;
    const eightBytes low = __builtin_convertvector(run, eightBytes);
    std::memcpy(out + i, &low, sizeof low);
  }
  std::uint64_t words[2];
  std::memcpy(words, &anyOfRuns, sizeof words);
  std::uint64_t any = words[0] | words[1];
  for (; i < text.size(); ++i) {
    any |= text[i];
    out[i] = static_cast<char>(text[i]);
  }
  return (any & 0xFF80FF80FF80FF80ull) == 0;
}

} // namespace cvx::cgen
