// The header of a database: the stored image of an open database's descriptor. The fields are
// read and written through one table of (offset, width) entries; pointers and handles are written
// as 0, so that files are byte-reproducible.
#pragma once

#include "cvxchain/core/engineTraits.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cvx::chain {

// A 96-bit change counter, least significant word first.
struct changeCounter {
  std::array<std::uint32_t, 3> words{1, 0, 0};
  void raise() {
    for (auto& w : words)
      if (++w != 0) break;
  }
  friend bool operator==(const changeCounter&, const changeCounter&) = default;
};

struct header {
  std::uint8_t placeKind = 0;
  std::uint32_t version = 0;
  std::uint32_t openFlags = 0;
  std::uint8_t accessMode = 0;
  std::uint8_t shareMode = 0;
  std::uint32_t retryCount = 0;
  std::uint32_t retryDelay = 0;
  std::uint8_t readTransaction = 0;
  std::uint8_t readerSlot = 0;
  std::uint8_t tablesLoaded = 0;
  std::uint8_t inTransaction = 0;
  std::uint8_t updated = 0;
  std::uint32_t driveNumber = 0;
  std::uint8_t modified = 0;
  changeCounter headerCounter;
  std::uint8_t chainNamesDirty = 0;
  changeCounter chainNamesCounter;
  std::uint32_t chainNamesPos = 0;
  std::uint8_t chainTableDirty = 0;
  changeCounter chainTableCounter;
  std::uint32_t chainTablePos = 0;
  std::uint32_t treeNamesPos = 0;
  std::uint8_t treeNamesDirty = 0;
  changeCounter treeNamesCounter;
  std::uint32_t treeTablePos = 0;
  std::uint8_t treeTableDirty = 0;
  changeCounter treeTableCounter;
  std::uint32_t freeTreeHead = 0;
  std::uint32_t freeSelectorHead = 0xFFFFFFFF;
  std::uint32_t refTablePos = 0;
  std::uint8_t refTableDirty = 0;
  changeCounter refTableCounter;
  std::uint8_t pagedRefs = 0;
  std::uint32_t currentRefPage = 0;
  std::uint32_t currentRefSlot = 0;
  std::uint32_t currentRefPagePos = 0;
  std::uint32_t freeRefHead = 0;
  std::uint32_t freeListsPos = 0;
  std::uint8_t freeListsDirty = 0;
  changeCounter freeListsCounter;
  std::uint32_t termCount = 0;
  std::uint32_t usedBytes = 0;
  std::uint32_t freeChainHead = 0;
  std::uint32_t topFreeList = 0;
  std::uint8_t noRefReuse = 0;
  std::uint8_t refPagesCached = 0;
  std::uint32_t storageEnd = 0;
};

// The header's bytes for an engine, with the magic.
std::vector<std::uint8_t> encodeHeader(const header& h, const engineTraits& traits);
// Reads every field of the image into `h` (magic not checked here).
void decodeHeader(const std::uint8_t* image, const engineTraits& traits, header& h);
// Whether the image carries the engine's magic.
bool hasMagic(const std::uint8_t* image, const engineTraits& traits);
// The version field of an image (offset 24, or 16 in the 8-bit engine).
std::uint32_t versionOf(const std::uint8_t* image, const engineTraits& traits);

// Header offsets (UTF-16 engine) that other layers need.
inline constexpr std::uint32_t modifiedFieldOffset = 64;

} // namespace cvx::chain
