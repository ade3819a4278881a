// The run time's binary form for stored terms, and heap copies of texts (see termCodec.h).
#include "cvxchain/termCodec.h"

#include "cvxkern/kernel.h"
#include "cvxrun/termBinaryExports.h"

#include <cstring>

namespace cvx::chain::exports {

// Converts terms between the run time's binaries and the bare bytes a database stores, and copies
// texts to the collected heap. A binary is addressed at its data, with a size word in the 4 bytes
// before it; serialise leaves that word out and deserialise rebuilds it. Both must be given the
// same olderForm for a database.
bool usesOlderForm(const database& db) {
  return db.traits().kind == engineKind::wide && (db.stored().version == 303 || db.stored().version == 302);
}

termData serialise(const runtime::rTypeLibrary* library, std::uint32_t term, bool olderForm) {
  const void* made =
      olderForm ? runtime::api::toBinary6x(library, term) : runtime::api::toBinary(library, term);
  const auto* bytes = static_cast<const std::uint8_t*>(made);
  std::uint32_t sizeWord;
  std::memcpy(&sizeWord, bytes - 4, 4);
  // The size word counts itself: 12 means 8 bytes of data. The bytes are not copied, so they still
  // belong to the binary.
  return {bytes, sizeWord - 4};
}

std::uint32_t deserialise(const runtime::rTypeLibrary* library, const binary& data, bool olderForm) {
  const auto size = static_cast<std::uint32_t>(data.size());
  unsigned char* block = kernel::AllocAtomicHeapWithContext(size + 4, chainContextKind, 0);
  const std::uint32_t sizeWord = size + 4;
  std::memcpy(block, &sizeWord, 4);
  if (size) std::memcpy(block + 4, data.data(), size);
  return olderForm ? runtime::api::binary6x2Term(library, block + 4)
                   : runtime::api::binary2Term(library, block + 4);
}

char16_t* heapText(const std::u16string& text) {
  char16_t* copy =
      kernel::AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), chainContextKind);
  // An empty text skips the copy and still gets its terminator.
  if (!text.empty()) std::memcpy(copy, text.data(), 2 * text.size());
  copy[text.size()] = 0;
  return copy;
}

} // namespace cvx::chain::exports
