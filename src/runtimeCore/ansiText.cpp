// Windows-1252 decoding, the default ANSI code page of the run time.
#include "ansiText.h"

#include <atomic>

namespace cvx::runtime {
namespace {

// 0x80 .. 0x9F of Windows-1252; undefined positions map to themselves.
constexpr char16_t high1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string decode1252(std::string_view text) {
  std::u16string result(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    result[i] = b >= 0x80 && b < 0xA0 ? high1252[b - 0x80] : static_cast<char16_t>(b);
  }
  return result;
}

std::atomic<AnsiDecoder> currentDecoder{decode1252};

} // namespace

void setAnsiDecoder(AnsiDecoder decoder) {
  currentDecoder.store(decoder ? decoder : decode1252);
}
std::u16string decodeAnsi(std::string_view text) {
  return currentDecoder.load()(text);
}

} // namespace cvx::runtime
