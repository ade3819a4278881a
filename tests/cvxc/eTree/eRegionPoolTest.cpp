// Regions that share a pool: thousands of small ones hold about the bytes they use, not a chunk
// each; pieces come back in any order and serve later regions without disturbing the ones that
// live; every address is found in the region that holds it.
#include "cvxc/eTree/eRegionPool.h"

#include "cvxc/eTree/eRegion.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

struct block {
  unsigned char* address;
  std::size_t bytes;
  unsigned char fill;
};

// A region of the pool with the blocks it handed out, each filled with a byte of its own.
struct pooledRegion {
  explicit pooledRegion(regionPool& pool) : region(std::make_unique<eRegion>(regionKind::clauses, pool)) {}
  void allocate(std::size_t bytes, unsigned char fill) {
    auto* at = static_cast<unsigned char*>(region->allocate(bytes, 8));
    std::memset(at, fill, bytes);
    blocks.push_back({at, bytes, fill});
  }
  bool intact() const {
    for (const block& b : blocks)
      for (std::size_t i = 0; i < b.bytes; ++i)
        if (b.address[i] != b.fill) return false;
    return true;
  }
  std::unique_ptr<eRegion> region;
  std::vector<block> blocks;
};

std::size_t sizeOf(std::size_t region, std::size_t k) {
  return 24 + (region * 7 + k * 13) % 200;
}

// Each region is filled in turn (a translation), then every region gets one more object in turns
// (the lazy parts the later phases add): the regions' memory stays close to what they use, where a
// chunk of its own each would reserve tens of kilobytes per region.
TEST(regionPoolTest, manySmallRegionsHoldAboutWhatTheyUse) {
  constexpr std::size_t regionCount = 2000;
  regionPool pool;
  std::vector<pooledRegion> regions;
  for (std::size_t r = 0; r < regionCount; ++r) {
    regions.emplace_back(pool);
    for (std::size_t k = 0; k < 20; ++k) regions.back().allocate(sizeOf(r, k), static_cast<unsigned char>(r));
  }
  for (std::size_t r = 0; r < regionCount; ++r) regions[r].allocate(40, static_cast<unsigned char>(r));
  std::size_t used = 0, reserved = 0;
  for (const pooledRegion& r : regions) {
    used += r.region->usedBytes();
    reserved += r.region->reservedBytes();
  }
  // Each region has two pieces, each with less than a unit of slack, and each object up to 7 bytes
  // of alignment before it; the piece open last may hold its whole size unused.
  const std::size_t slack = regionCount * (2 * regionPool::pieceUnit + 21 * 8) + (64u << 10);
  EXPECT_LE(reserved, used + slack) << "used " << used;
  EXPECT_EQ(pool.heldBytes(), reserved);
  EXPECT_LE(pool.slabBytes(), used + slack + (2u << 20));
  for (std::size_t r = 0; r < regionCount; ++r) ASSERT_TRUE(regions[r].intact()) << r;
}

// Regions given back in an order that is neither first-in-first-out nor the reverse: the regions
// that live keep their bytes, every address is found in its own region and no freed one in any,
// later regions take the freed memory instead of new slabs, and once all are given back the pool
// holds nothing and keeps one slab.
TEST(regionPoolTest, piecesGivenBackInAnyOrderServeLaterRegions) {
  constexpr std::size_t regionCount = 600;
  regionPool pool(256u << 10, 4u << 10);
  std::vector<std::unique_ptr<pooledRegion>> regions;
  auto fill = [&](std::size_t r) {
    regions[r] = std::make_unique<pooledRegion>(pool);
    for (std::size_t k = 0; k < 30; ++k)
      regions[r]->allocate(sizeOf(r, k), static_cast<unsigned char>(r + 1));
  };
  regions.resize(regionCount);
  for (std::size_t r = 0; r < regionCount; ++r) fill(r);
  // A large request takes memory of its own, found like a piece.
  regions[5]->allocate(pool.largestPiece() + 1, 0xA5);
  const std::size_t slabs = pool.slabBytes();

  std::vector<const unsigned char*> freed;
  for (std::size_t r = 0; r < regionCount; ++r)
    if (r % 3 == 1 || (r > regionCount / 2 && r % 3 == 2)) {
      for (const block& b : regions[r]->blocks) freed.push_back(b.address);
      regions[r].reset();
    }
  for (std::size_t r = 0; r < regionCount; ++r) {
    if (!regions[r]) continue;
    ASSERT_TRUE(regions[r]->intact()) << r;
    for (const block& b : regions[r]->blocks) {
      ASSERT_EQ(pool.ownerOf(b.address), regions[r]->region.get()) << r;
      ASSERT_EQ(pool.ownerOf(b.address + b.bytes - 1), regions[r]->region.get()) << r;
    }
  }
  for (const unsigned char* address : freed) ASSERT_EQ(pool.ownerOf(address), nullptr);

  for (std::size_t r = regionCount; r-- > 0;)
    if (!regions[r]) fill(r);
  EXPECT_EQ(pool.slabBytes(), slabs) << "the freed pieces serve the new regions";
  for (std::size_t r = 0; r < regionCount; ++r) ASSERT_TRUE(regions[r]->intact()) << r;

  for (std::size_t r = 0; r < regionCount; r += 2) regions[r].reset();
  for (std::size_t r = regionCount; r-- > 0;) regions[r].reset();
  EXPECT_EQ(pool.heldBytes(), 0u);
  EXPECT_EQ(pool.slabBytes(), 256u << 10);
}

// A released region of a pool starts again with nothing: its pieces went back, and what it hands
// out next is found in it.
TEST(regionPoolTest, aReleasedRegionGivesItsPiecesBack) {
  regionPool pool;
  pooledRegion first(pool), second(pool);
  for (std::size_t k = 0; k < 50; ++k) {
    first.allocate(100, 1);
    second.allocate(100, 2);
  }
  const std::size_t heldBySecond = second.region->reservedBytes();
  first.region->release();
  EXPECT_EQ(first.region->usedBytes(), 0u);
  EXPECT_EQ(first.region->reservedBytes(), 0u);
  EXPECT_EQ(pool.heldBytes(), heldBySecond);
  EXPECT_TRUE(second.intact());
  void* again = first.region->allocate(64, 8);
  EXPECT_EQ(pool.ownerOf(again), first.region.get());
  EXPECT_TRUE(first.region->contains(again));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
