// The OMF library header and dictionary, and loading one module of a library.
//
// Header record: F0, length L (u16), dictionary offset (u32), dictionary blocks (u16), flags;
// the page size is L + 3. Dictionary block (512 bytes): 37 bucket bytes, each 0 or the entry's
// offset in words; entry: name length N, N bytes, page number (u16).
#include "cvxlink/readers/omfLibraryReader.h"

#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/coffArchiveReader.h"
#include "cvxlink/readers/inputBytes.h"
#include "cvxlink/readers/omfObjectReader.h"

namespace cvx::link {

namespace {

constexpr std::uint32_t blockSize = 512, buckets = 37;

} // namespace

void readOmfLibraryIndex(LinkContext& cx, Library& library, bool oldStyleImportLibrary) {
  InputBytes f(cx, library.content.data(), library.content.size());
  if (!f.contains(0, 9)) fatal(cx, 2514, {cx.currentInput});
  std::uint32_t pageSize = f.u16(1) + 3u;
  if (pageSize < 16 || (pageSize & (pageSize - 1)) != 0) fatal(cx, 2514, {cx.currentInput});
  std::uint64_t dictionary = f.u32(3);
  std::uint32_t blocks = f.u16(7);
  f.require(dictionary, static_cast<std::uint64_t>(blocks) * blockSize);
  library.omf = true;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    std::uint64_t block = dictionary + static_cast<std::uint64_t>(b) * blockSize;
    for (std::uint32_t bucket = 0; bucket < buckets; ++bucket) {
      std::uint32_t at = 2u * f.u8(block + bucket);
      if (at == 0) continue;
      if (at < buckets) fatal(cx, 2513, {cx.currentInput});
      std::uint32_t length = f.u8(block + at);
      if (at + length + 3 > blockSize) fatal(cx, 2513, {cx.currentInput});
      std::string_view name = f.chars(block + at + 1, length);
      std::uint32_t offset = f.u16(block + at + 1 + length) * pageSize;
      if (!name.empty() && name.back() == '!') {
        if (!oldStyleImportLibrary) continue;
        name.remove_suffix(1);
      }
      auto [it, added] = library.memberIndex.try_emplace(folded(cx, name), offset);
      if (!added && it->second != offset) error(cx, 2513, {cx.currentInput});
    }
  }
}

void loadOmfMember(LinkContext& cx, Library& library, std::uint32_t offset) {
  InputBytes f(cx, library.content.data(), library.content.size());
  readOmfLibraryModule(cx, f, offset);
}

} // namespace cvx::link
