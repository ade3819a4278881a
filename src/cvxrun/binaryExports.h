// The exported compression, expansion and CRC-32 of binaries (a binary is a pointer to its data,
// preceded by a 32-bit word holding the data size + 4), and the reals stored inside binaries.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

const void* CVX_STDCALL CompressBinary(const void* binary);
const void* CVX_STDCALL ExpandBinary(const void* compressed);
const void* CVX_STDCALL ExpandBinaryNonAtomic(const void* compressed);
std::uint32_t CVX_STDCALL Crc32Binary_ii(const void* data, std::int32_t start);
std::uint32_t CVX_STDCALL Crc32Binary_i(const void* binary);
// Reads and writes an 8-byte real at a byte offset; the offset must leave 8 bytes inside the
// binary's data (error 302 otherwise).
void CVX_STDCALL SetReal(void* binary, std::uint32_t offset, double value);
double CVX_STDCALL GetReal(const void* binary, std::uint32_t offset);

} // namespace cvx::runtime::api
