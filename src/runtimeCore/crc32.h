// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320), continuable: the CRC of a
// whole block equals crc32(second half, crc32(first half, 0)).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::runtime {

// Continues the running CRC `start` over `size` bytes; empty data returns `start` unchanged.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t start = 0);

} // namespace cvx::runtime
