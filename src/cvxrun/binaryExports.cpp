// Binary compression, CRC-32 and reals in binaries over the portable core.
#include "binaryExports.h"

#include "runtimeCore/binaryCompression.h"
#include "runtimeCore/crc32.h"
#include "runtimeCore/stringAlgorithms.h"
#include "runtimeErrors.h"

#include <cstring>
#include <span>
#include <vector>

namespace cvx::runtime::api {
namespace {

// The context number both of newBinary's allocations are made with.
constexpr std::uint32_t binaryContext = 11;

// The word before the data counts itself: 12 means 8 data bytes. A value below 4 would wrap around
// to a huge length and is refused. Every use here is inside callCore, where the core's errors are
// handled.
std::span<const std::uint8_t> dataOf(const void* binary) {
  const auto* data = static_cast<const std::uint8_t*>(binary);
  std::uint32_t sizeWord;
  std::memcpy(&sizeWord, data - 4, 4);
  if (sizeWord < 4) raiseCoreError(ErrorCode::malformedCompressedBinary);
  return {data, sizeWord - 4};
}

// A new binary holding `bytes`, pointer-free or scanned.
const void* newBinary(const std::vector<std::uint8_t>& bytes, bool atomic) {
  // For 5 bytes the block takes 9: the size word 9, then the data. The returned pointer is block +
  // 4, the form dataOf expects.
  const auto size = static_cast<std::uint32_t>(bytes.size());
  unsigned char* block = atomic ? kernel::AllocAtomicHeapWithContext(size + 4, binaryContext, 0)
                                : kernel::AllocHeapWithContext(size + 4, binaryContext, 0);
  const std::uint32_t sizeWord = size + 4;
  std::memcpy(block, &sizeWord, 4);
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (size) std::memcpy(block + 4, bytes.data(), size);
  return block + 4;
}

} // namespace

const void* CVX_STDCALL CompressBinary(const void* binary) {
  return callCore([&] { return newBinary(compressData(dataOf(binary)), true); });
}

const void* CVX_STDCALL ExpandBinary(const void* compressed) {
  return callCore([&] { return newBinary(expandData(dataOf(compressed)), true); });
}

// Expands like ExpandBinary, but into memory the collector scans, for contents that hold pointers.
const void* CVX_STDCALL ExpandBinaryNonAtomic(const void* compressed) {
  return callCore([&] { return newBinary(expandData(dataOf(compressed)), false); });
}

// `start` is passed on bit for bit, so -1 becomes 0xFFFFFFFF.
std::uint32_t CVX_STDCALL Crc32Binary_ii(const void* data, std::int32_t start) {
  return callCore([&] {
    const std::span<const std::uint8_t> bytes = dataOf(data);
    return crc32(bytes.data(), bytes.size(), static_cast<std::uint32_t>(start));
  });
}

std::uint32_t CVX_STDCALL Crc32Binary_i(const void* binary) {
  return Crc32Binary_ii(binary, 0);
}

void CVX_STDCALL SetReal(void* binary, std::uint32_t offset, double value) {
  callCore([&] {
    const std::span<const std::uint8_t> bytes = dataOf(binary);
    // Writes into the caller's binary itself; the cast is needed because dataOf gives a read-only
    // view. With 12 data bytes, offsets 0 to 4 leave room for the real.
    setRealAt(std::span(const_cast<std::uint8_t*>(bytes.data()), bytes.size()), offset, value);
  });
}

double CVX_STDCALL GetReal(const void* binary, std::uint32_t offset) {
  return callCore([&] { return getRealAt(dataOf(binary), offset); });
}

} // namespace cvx::runtime::api
