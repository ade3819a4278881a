// The run time's string hash: the key of the symbol table and the value that programs get
// from HashValueString. Two UTF-16 units are mixed per step; the result is never 0.
// Always inline: the compiler hashes every text a unit lays (the hash is part of the text's public
// name), and a call would add about 5 % to a short text's hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::runtime {

namespace hashDetail {

// One step: the units u0 and u1 mixed into the hash h.
inline std::uint32_t mixPair(std::uint32_t h, std::uint32_t u0, std::uint32_t u1) {
  h += u0;
  h ^= (u1 ^ (h << 5)) << 11;
  return h + (h >> 11);
}

} // namespace hashDetail

[[gnu::always_inline]] inline std::uint32_t HashValueString(std::u16string_view text) {
  using hashDetail::mixPair;
  std::uint32_t h = 0x9E3779B9u;
  const char16_t* at = text.data();
  const char16_t* const pairsEnd = at + (text.size() & ~std::size_t(1));
  // Four steps a turn: each step depends on the one before, so what the turns save is the
  // loop's own counting and testing.
  for (; pairsEnd - at >= 8; at += 8) {
    h = mixPair(h, at[0], at[1]);
    h = mixPair(h, at[2], at[3]);
    h = mixPair(h, at[4], at[5]);
    h = mixPair(h, at[6], at[7]);
  }
  for (; at != pairsEnd; at += 2) h = mixPair(h, at[0], at[1]);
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
