// The binary form of terms over the portable core, with the process's validator for words that
// come from outside.
#include "termBinaryExports.h"

#include "exportProfileContext.h"
#include "processValidator.h"
#include "runtimeCore/binary6x.h"
#include "runtimeCore/termBinaryForm.h"

#include <cstring>
#include <optional>
#include <span>

namespace cvx::runtime::api {
namespace {

// Carries terms to and from size-prefixed binaries. The writers get a byte vector from the core
// and newBinary copies it to the heap; the readers hand the core the span found by dataOf together
// with a validator. Each call builds its own allocator for the core. The raising forms run in a
// profile context, while the failing form reports bad data as an empty optional.
constexpr std::uint32_t writeContext = 7, readContext = 8, binaryContext = 11;

// The word four bytes before the data counts itself, so 12 means 8 data bytes. A word below 4
// gives an empty span, where the subtraction would otherwise wrap to a huge length.
std::span<const std::uint8_t> dataOf(const void* binary) {
  const auto* data = static_cast<const std::uint8_t*>(binary);
  std::uint32_t sizeWord;
  std::memcpy(&sizeWord, data - 4, 4);
  return {data, sizeWord < 4 ? 0 : sizeWord - 4};
}

// A new pointer-free binary holding the bytes (the shared empty binary for none).
const void* newBinary(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return kernel::MEM_alloc_nullfunctor(4 * 5);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // Five data bytes take a 9-byte block with size word 9; the result points past that word, as
  // dataOf expects.
  unsigned char* block = kernel::AllocAtomicHeapWithContext(size + 4, binaryContext, 0);
  const std::uint32_t sizeWord = size + 4;
  std::memcpy(block, &sizeWord, 4);
  std::memcpy(block + 4, bytes.data(), size);
  return block + 4;
}

} // namespace

const void* CVX_STDCALL toBinary(const rTypeLibrary* library, std::uint32_t term) {
  return callCoreInContext(writeContext, [&] {
    HeapTermAllocator allocator(writeContext);
    return newBinary(termToBinaryBytes(processMemory(), allocator, addressOf(library), term));
  });
}

std::uint32_t CVX_STDCALL binary2Term(const rTypeLibrary* library, const void* binary) {
  return callCoreInContext(readContext, [&] {
    HeapTermAllocator allocator(readContext);
    return binaryToTerm(processMemory(), allocator, ProcessValidator(), addressOf(library), dataOf(binary));
  });
}

std::uint32_t CVX_STDCALL tryBinary2Term(const rTypeLibrary* library, const void* binary) {
  const std::optional<TermWord> term = callCore([&] {
    HeapTermAllocator allocator(readContext);
    return tryBinaryToTerm(processMemory(), allocator, ProcessValidator(), addressOf(library),
                           dataOf(binary));
  });
  // The failure waits until callCore has returned, so the allocator in the lambda is already
  // destroyed.
  if (!term) kernel::Run_Fail();
  return *term;
}

const void* CVX_STDCALL toBinary6x(const rTypeLibrary* library, std::uint32_t term) {
  return callCoreInContext(writeContext, [&] {
    HeapTermAllocator allocator(writeContext);
    return newBinary(termToBinary6x(processMemory(), allocator, addressOf(library), term));
  });
}

std::uint32_t CVX_STDCALL binary6x2Term(const rTypeLibrary* library, const void* binary) {
  return callCoreInContext(readContext, [&] {
    HeapTermAllocator allocator(readContext);
    return binary6xToTerm(processMemory(), allocator, ProcessValidator(), addressOf(library), dataOf(binary));
  });
}

} // namespace cvx::runtime::api
