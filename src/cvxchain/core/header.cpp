// Header layout (UTF-16 engine offsets; the 8-bit engine has the magic at 8 and every field from
// `version` on 8 bytes lower, in a 312-byte header). Fields not listed here (the handle at 4 and
// the pointers at 56, 80, 104, 128, 152, 180, 184, 188, 196, 256, 300, and the cached term head
// at 240-255) are written as zero.
//   0 u8 placeKind      24 u32 version       28 u32 openFlags     32 u8 accessMode   33 u8 shareMode
//   36 u32 retryCount   40 u32 retryDelay    44 u8 readTransaction 52 u8 readerSlot  53 u8 tablesLoaded
//   54 u8 inTransaction 55 u8 updated        60 u32 driveNumber   64 u8 modified     68 c96 headerCounter
//   84 u8/88 c96/100 u32 chain names   108/112/124 chain table   132 u32/136 u8/140 c96 tree names
//   156 u32/160 u8/164 c96 tree table  176 u32 freeTreeHead      192 u32 freeSelectorHead
//   200 u32/204 u8/208 c96 ref table   220 u8 pagedRefs 224 currentRefPage 228 currentRefSlot
//   232 currentRefPagePos 236 freeRefHead 260 u32/264 u8/268 c96 free lists 280 termCount
//   284 usedBytes 288 freeChainHead 292 topFreeList 296 u8 noRefReuse 297 u8 refPagesCached
//   308 u32 storageEnd
#include "cvxchain/core/header.h"

#include <cstring>

namespace cvx::chain {

namespace {

enum class width { u8, u32, counter };

struct field {
  std::uint32_t offset;
  width kind;
  std::uint8_t header::*byte = nullptr;
  std::uint32_t header::*word = nullptr;
  changeCounter header::*counter = nullptr;
};

constexpr field u8f(std::uint32_t o, std::uint8_t header::*m) {
  return {o, width::u8, m, nullptr, nullptr};
}
constexpr field u32f(std::uint32_t o, std::uint32_t header::*m) {
  return {o, width::u32, nullptr, m, nullptr};
}
constexpr field c96f(std::uint32_t o, changeCounter header::*m) {
  return {o, width::counter, nullptr, nullptr, m};
}

const field fields[] = {
    u8f(0, &header::placeKind),           u32f(24, &header::version),
    u32f(28, &header::openFlags),         u8f(32, &header::accessMode),
    u8f(33, &header::shareMode),          u32f(36, &header::retryCount),
    u32f(40, &header::retryDelay),        u8f(44, &header::readTransaction),
    u8f(52, &header::readerSlot),         u8f(53, &header::tablesLoaded),
    u8f(54, &header::inTransaction),      u8f(55, &header::updated),
    u32f(60, &header::driveNumber),       u8f(64, &header::modified),
    c96f(68, &header::headerCounter),     u8f(84, &header::chainNamesDirty),
    c96f(88, &header::chainNamesCounter), u32f(100, &header::chainNamesPos),
    u8f(108, &header::chainTableDirty),   c96f(112, &header::chainTableCounter),
    u32f(124, &header::chainTablePos),    u32f(132, &header::treeNamesPos),
    u8f(136, &header::treeNamesDirty),    c96f(140, &header::treeNamesCounter),
    u32f(156, &header::treeTablePos),     u8f(160, &header::treeTableDirty),
    c96f(164, &header::treeTableCounter), u32f(176, &header::freeTreeHead),
    u32f(192, &header::freeSelectorHead), u32f(200, &header::refTablePos),
    u8f(204, &header::refTableDirty),     c96f(208, &header::refTableCounter),
    u8f(220, &header::pagedRefs),         u32f(224, &header::currentRefPage),
    u32f(228, &header::currentRefSlot),   u32f(232, &header::currentRefPagePos),
    u32f(236, &header::freeRefHead),      u32f(260, &header::freeListsPos),
    u8f(264, &header::freeListsDirty),    c96f(268, &header::freeListsCounter),
    u32f(280, &header::termCount),        u32f(284, &header::usedBytes),
    u32f(288, &header::freeChainHead),    u32f(292, &header::topFreeList),
    u8f(296, &header::noRefReuse),        u8f(297, &header::refPagesCached),
    u32f(308, &header::storageEnd),
};

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<std::uint8_t> encodeHeader(const header& h, const engineTraits& traits) {
  std::vector<std::uint8_t> image(traits.headerSize, 0);
  std::string magic = magicBytes(traits.kind);
  std::memcpy(image.data() + 8, magic.data(), magic.size());
  for (const field& f : fields) {
    std::uint8_t* at = image.data() + traits.offset(f.offset);
    switch (f.kind) {
    case width::u8:
      *at = h.*(f.byte);
      break;
    case width::u32:
      put32(at, h.*(f.word));
      break;
    case width::counter:
      for (int i = 0; i < 3; ++i) put32(at + 4 * i, (h.*(f.counter)).words[i]);
      break;
    }
  }
  return image;
}

void decodeHeader(const std::uint8_t* image, const engineTraits& traits, header& h) {
  for (const field& f : fields) {
    const std::uint8_t* at = image + traits.offset(f.offset);
    switch (f.kind) {
    case width::u8:
      h.*(f.byte) = *at;
      break;
    case width::u32:
      h.*(f.word) = get32(at);
      break;
    case width::counter:
      for (int i = 0; i < 3; ++i) (h.*(f.counter)).words[i] = get32(at + 4 * i);
      break;
    }
  }
}

bool hasMagic(const std::uint8_t* image, const engineTraits& traits) {
  std::string magic = magicBytes(traits.kind);
  return std::memcmp(image + 8, magic.data(), magic.size()) == 0;
}

std::uint32_t versionOf(const std::uint8_t* image, const engineTraits& traits) {
  return get32(image + traits.offset(24));
}

} // namespace cvx::chain
