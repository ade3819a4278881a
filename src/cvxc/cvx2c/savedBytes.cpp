#include "cvxc/cvx2c/savedBytes.h"

#include "platform/textEncoding.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvx::compiler::cvx2c {
namespace {

#if defined(__SSE2__)
bool isAscii(__m128i units) {
  const __m128i above = _mm_and_si128(units, _mm_set1_epi16(-0x80));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// The bytes of a text with a unit outside ASCII: the code page's byte for each such unit.
std::optional<std::size_t> convertThroughCodePage(std::u16string_view text, char* const start) {
  char* out = start;
  for (const char16_t c : text) {
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    const std::optional<std::string> ansi = platform::utf16ToAnsiExact(std::u16string_view(&c, 1));
    if (!ansi) return std::nullopt;
    *out++ = ansi->front();
  }
  return static_cast<std::size_t>(out - start);
}

} // namespace

std::optional<std::size_t> convertToSaved(std::u16string_view text, std::string& bytes) {
  if (bytes.size() < text.size()) bytes.resize(text.size());
  char* const start = bytes.data();
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  char* out = start;
  // Accelerate the common case: a header all in ASCII, which maps to itself, is narrowed sixteen
  // units at a time; whether some unit lies outside ASCII is gathered on the way and looked at
  // once at the end.
  char16_t seenUnits = 0;
#if defined(__SSE2__)
  __m128i seen = _mm_setzero_si128();
  for (; end - in >= 16; in += 16, out += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    seen = _mm_or_si128(seen, _mm_or_si128(first, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
  }
  if (!isAscii(seen)) return convertThroughCodePage(text, start);
#endif
  for (; in != end; ++in) {
    seenUnits |= *in;
    *out++ = static_cast<char>(*in);
  }
  if (seenUnits >= 0x80) return convertThroughCodePage(text, start);
  return text.size();
}

std::optional<bool> isSavedAs(std::u16string_view text, std::span<const std::uint8_t> bytes) {
  if (bytes.size() != text.size()) return false; // every unit is saved as one byte
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  const std::uint8_t* saved = bytes.data();
  // A difference answers false only when no unit outside ASCII came before it (or in its block).
  const std::optional<bool> differs = false;
  char16_t seenUnits = 0;
#if defined(__SSE2__)
  // Accelerate the common case: thirty-two units against thirty-two bytes at once, then sixteen.
  __m128i seen = _mm_setzero_si128();
  const auto sameBytes = [](__m128i first, __m128i second, const std::uint8_t* saved) {
    return _mm_cmpeq_epi8(_mm_packus_epi16(first, second),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(saved)));
  };
  const auto load = [](const char16_t* in) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); };
  for (; end - in >= 32; in += 32, saved += 32) {
    const __m128i a = load(in), b = load(in + 8), c = load(in + 16), d = load(in + 24);
    seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    if (_mm_movemask_epi8(_mm_and_si128(sameBytes(a, b, saved), sameBytes(c, d, saved + 16))) != 0xFFFF)
      return isAscii(seen) ? differs : std::nullopt;
  }
  if (end - in >= 16) {
    const __m128i a = load(in), b = load(in + 8);
    seen = _mm_or_si128(seen, _mm_or_si128(a, b));
    if (_mm_movemask_epi8(sameBytes(a, b, saved)) != 0xFFFF) return isAscii(seen) ? differs : std::nullopt;
    in += 16;
    saved += 16;
  }
  if (!isAscii(seen)) return std::nullopt;
#endif
  for (; in != end; ++in, ++saved) {
    seenUnits |= *in;
    if (*saved != static_cast<std::uint8_t>(*in)) return seenUnits < 0x80 ? differs : std::nullopt;
  }
  if (seenUnits >= 0x80) return std::nullopt;
  return true;
}

bool isFoldedText(std::u16string_view folded, std::u16string_view text) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue; // its LF follows
    if (at == folded.size() || folded[at] != text[i]) return false;
    ++at;
  }
  return at == folded.size();
}

} // namespace cvx::compiler::cvx2c
