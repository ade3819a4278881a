// Implements the pointer-validity tests of memoryAccess.h with guarded reads and writes.
#include "platform/i386/memoryAccess.h"

#include "platform/i386/nativeObjects.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"

#include <cstdint>

namespace cvx::platform {
namespace {

// Access rights are set per page, so touching one byte tells for its whole page.
constexpr std::uintptr_t kPageSize = 4096;

// Carries the arguments through the single pointer of a guarded call. touchRange uses size and
// write, touchText unitSize and maximumUnits.
struct Probe {
  volatile unsigned char* address;
  std::size_t size;
  bool write;
  std::size_t unitSize;
  std::size_t maximumUnits;
};

// Touches the first byte, one byte per page and the last byte.
void touchRange(void* argument) {
  auto* probe = static_cast<Probe*>(argument);
  std::uintptr_t first = reinterpret_cast<std::uintptr_t>(probe->address);
  // Needs a size of at least 1 and a range that does not wrap; isReadable and isWritable check
  // both first.
  std::uintptr_t last = first + probe->size - 1;
  for (std::uintptr_t at = first;; at = (at & ~(kPageSize - 1)) + kPageSize) {
    auto* byte = reinterpret_cast<volatile unsigned char*>(at);
    unsigned char value = *byte;
    if (probe->write) *byte = value;
    // Leaving on the last page, before stepping, keeps the address from wrapping at the top of
    // memory. For 0x1FFE and size 4 the loop touches 0x1FFE and 0x2000, and the code below touches
    // 0x2001.
    if (at >= last || (at & ~(kPageSize - 1)) == (last & ~(kPageSize - 1))) break;
  }
  auto* byte = reinterpret_cast<volatile unsigned char*>(last);
  unsigned char value = *byte;
  if (probe->write) *byte = value;
}

// Only a unit whose bytes are all zero ends the text: with two-byte units, 41 00 continues and 00
// 00 stops. Reaching the maximum without a terminator also counts as readable.
void touchText(void* argument) {
  auto* probe = static_cast<Probe*>(argument);
  for (std::size_t i = 0; i < probe->maximumUnits; ++i) {
    bool zero = true;
    for (std::size_t k = 0; k < probe->unitSize; ++k)
      if (probe->address[i * probe->unitSize + k] != 0) zero = false;
    if (zero) return;
  }
}

struct PageSearch {
  std::uintptr_t page;
  std::size_t maximumPages;
  std::string_view prefix;
  std::uintptr_t found;
};

// Reads the first bytes of each page down from the first; a fault ends the run unfound.
void searchPages(void* argument) {
  auto* search = static_cast<PageSearch*>(argument);
  std::uintptr_t page = search->page;
  for (std::size_t pages = 0; page != 0 && pages < search->maximumPages; ++pages, page -= kPageSize) {
    // Must precede the read, so that a page of a native object ends the search even if its bytes
    // match.
    if (liesInNativeObject(reinterpret_cast<const void*>(page))) return;
    const auto* bytes = reinterpret_cast<const volatile unsigned char*>(page);
    std::size_t same = 0;
    while (same < search->prefix.size() && bytes[same] == static_cast<unsigned char>(search->prefix[same]))
      ++same;
    if (same == search->prefix.size()) {
      search->found = page;
      return;
    }
  }
}

bool runProbe(void (*fn)(void*), void* probe) {
  // The fault handler finds the guard through the thread's block; without one it would restore the
  // signal's default action.
  if (!currentThreadBlock()) attachThreadBlock();
  return runGuarded(fn, probe, nullptr);
}

} // namespace

bool isReadable(const void* address, std::size_t size) {
  if (size == 0) return true;
  if (!address) return false;
  // Rejects a range that wraps: 0xFFFFFFF0 with size 0x20 would end at 0x0F. Size 0 has already
  // returned, so size - 1 cannot underflow.
  if (reinterpret_cast<std::uintptr_t>(address) + size - 1 < reinterpret_cast<std::uintptr_t>(address))
    return false;
  Probe probe{static_cast<volatile unsigned char*>(const_cast<void*>(address)), size, false, 0, 0};
  return runProbe(touchRange, &probe);
}

bool isWritable(void* address, std::size_t size) {
  if (size == 0) return true;
  if (!address) return false;
  if (reinterpret_cast<std::uintptr_t>(address) + size - 1 < reinterpret_cast<std::uintptr_t>(address))
    return false;
  Probe probe{static_cast<volatile unsigned char*>(address), size, true, 0, 0};
  return runProbe(touchRange, &probe);
}

bool isReadableText(const void* text, std::size_t unitSize, std::size_t maximumUnits) {
  if (!text) return false;
  Probe probe{static_cast<volatile unsigned char*>(const_cast<void*>(text)), 0, false, unitSize,
              maximumUnits};
  return runProbe(touchText, &probe);
}

const void* nearestPageStartingWith(const void* address, std::string_view prefix, std::size_t maximumPages) {
  // An empty prefix would match the first page read, and one longer than a page would run past the
  // page being tested.
  if (prefix.empty() || prefix.size() > kPageSize) return nullptr;
  PageSearch search{reinterpret_cast<std::uintptr_t>(address) & ~(kPageSize - 1), maximumPages, prefix, 0};
  if (!runProbe(searchPages, &search)) return nullptr;
  // A search that ends without a match leaves found at 0, which becomes nullptr here.
  return reinterpret_cast<const void*>(search.found);
}

} // namespace cvx::platform
