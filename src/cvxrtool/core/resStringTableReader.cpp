/*
 * Decodes one string table block of 16 length-prefixed UTF-16 strings into texts with their ids.
 */
#include "cvxrtool/core/resStringTableReader.h"

#include "cvxrtool/core/resBytes.h"

namespace cvx::rtool {

std::optional<std::vector<ResString>> res_get_str(std::span<const std::uint8_t> block, std::uint32_t number) {
  constexpr std::uint32_t slotsPerBlock = 16;
  if (number == 0) return std::nullopt;
  ResBytes bytes(block);
  std::vector<ResString> strings;
  std::uint64_t at = 0;
  for (std::uint32_t slot = 0; slot < slotsPerBlock; ++slot) {
    if (!bytes.has(at, 2)) return std::nullopt;
    std::uint16_t length = bytes.u16(at);
    at += 2;
    // An empty slot adds no string but still uses up its id.
    if (length == 0) continue;
    if (!bytes.has(at, 2ull * length)) return std::nullopt;
    std::u16string text;
    for (std::uint16_t i = 0; i < length; ++i) text += static_cast<char16_t>(bytes.u16(at + 2ull * i));
    at += 2ull * length;
    // Block 3, slot 5 gives 2 * 16 + 5 = 37. Inserting at the front returns the highest id first.
    strings.insert(strings.begin(),
                   ResString{static_cast<std::int64_t>(number - 1) * slotsPerBlock + slot, text});
  }
  return strings;
}

} // namespace cvx::rtool
