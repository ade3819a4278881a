/*
 * Hashes a text in order: whole pairs first, an odd last unit with shifts of its own, then a final
 * mix, which is all that an empty text gets.
 */
#include "hashValueString.h"

namespace cvx::runtime {

std::uint32_t HashValueString(std::u16string_view text) {
  std::uint32_t h = 0x9E3779B9u;
  const std::size_t pairs = text.size() / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint32_t u0 = text[2 * i];
    const std::uint32_t u1 = text[2 * i + 1];
    h += u0;
    h ^= (u1 ^ (h << 5)) << 11;
    h += h >> 11;
  }
  if (text.size() % 2 != 0) {
    h += text.back();
    h ^= h << 11;
    h += h >> 17;
  }
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h == 0 ? 0x80000000u : h;
}

} // namespace cvx::runtime
