// Table-driven CRC-32; the table is computed once at compile time.
#include "crc32.h"

#include <array>

namespace cvx::runtime {
namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Bits leave at the low end, so entry 128 shifts down to 1 in seven steps and the eighth makes
    // it 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

} // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t start) {
  if (size == 0) return start;
  // Undone on return, so passing an earlier result as start continues that checksum over the next
  // block.
  std::uint32_t c = ~start;
  for (std::size_t i = 0; i < size; ++i) c = crcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

} // namespace cvx::runtime
