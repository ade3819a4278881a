// Compression of binaries: a run-length pre-pass followed by a variable-width LZW coder (9 to
// 14 bits, reset when full) that switches between a byte mode and a code mode, with a stored
// form for data that does not shrink. Works on the data bytes of a binary; the i386 run time
// wraps the results into binaries.
//
// Compressed data, current form (little-endian):
//   0  "X"
//   1  method: 0 stored; else bit 0 = 1, bits 1-3 = widest code width - 9, bit 7 = the data is
//      exactly 24 bytes long without padding
//   2  uncompressed length L (4 bytes, L >= 24)
//   6  stored: the L bytes; otherwise the code stream, least significant bit first
// Results shorter than 24 bytes are padded to 24; byte 23 then holds the real length.
// The expander also reads the earlier form whose first byte is 0 (2-byte length at offset 2).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cvx::runtime {

// Data shorter than 24 bytes is returned as it is; the result is never longer than L + 6.
std::vector<std::uint8_t> compressData(std::span<const std::uint8_t> data);
// Inverse of compressData. Raises CoreError 1081 (malformed), 1082 (unknown method or width)
// or 1083 (corrupt stream).
std::vector<std::uint8_t> expandData(std::span<const std::uint8_t> compressed);

} // namespace cvx::runtime
