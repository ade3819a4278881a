// Chunk pool: writes that do not fit the current chunk, block writes across chunk borders,
// reads and patches spanning a border, truncation and reset, a first chunk lent by the caller.
#include "cvxcgen/backend/chunkPool.h"

#include "cvxcgen/backend/backendError.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace cvx::cgen {
namespace {

std::vector<uint8_t> contents(const TPool& pool) {
  std::vector<uint8_t> bytes;
  pool.forEachChunk([&](std::span<const std::byte> chunk) {
    for (std::byte value : chunk) bytes.push_back(std::to_integer<uint8_t>(value));
  });
  return bytes;
}

TEST(ChunkPool, SmallWritesNeverSplitAndStartANewChunk) {
  struct row {
    int bytesBefore; // single bytes written into a pool of 8-byte chunks
    uint32_t dword;  // then one dword
    size_t chunks;   // chunks afterwards
  };
  for (row r : {row{0, 0x11223344, 1}, row{4, 0x11223344, 1}, row{5, 0x11223344, 2}, row{7, 0x11223344, 2}}) {
    TPool pool(8);
    for (int i = 0; i < r.bytesBefore; ++i) pool.writeByte(static_cast<uint8_t>(i + 1));
    pool.writeDword(r.dword);
    EXPECT_EQ(pool.chunkCount(), r.chunks) << r.bytesBefore;
    EXPECT_EQ(pool.size(), uint32_t(r.bytesBefore + 4));
    EXPECT_EQ(pool.readDword(r.bytesBefore), r.dword) << r.bytesBefore;
    // The abandoned tail of the first chunk is not part of the data.
    std::vector<uint8_t> all = contents(pool);
    ASSERT_EQ(all.size(), pool.size());
    EXPECT_EQ(all.back(), 0x11);
  }
}

// A wide string is its units little-endian and a 0 unit, whether it fits the current chunk, starts
// the pool (larger than a chunk or not) or has to continue in a new chunk.
TEST(ChunkPool, AWideStringIsItsUnitsLittleEndianAndAZeroUnit) {
  struct row {
    uint32_t chunkSize;
    int bytesBefore;
    std::u16string text;
    std::vector<uint8_t> expected; // after the bytes before, which are 0xEE
  };
  const std::vector<row> rows = {
      {6, 0, u"\u0102A", {0x02, 0x01, 0x41, 0, 0, 0}},
      {4, 0, u"\u0102A", {0x02, 0x01, 0x41, 0, 0, 0}},
      {16, 0, u"", {0, 0}},
      {16, 9, u"\uFFFEz", {0xFE, 0xFF, 0x7A, 0, 0, 0}},
      {16, 12, u"ab", {0x61, 0, 0x62, 0, 0, 0}},
      {8, 7, u"ab", {0x61, 0, 0x62, 0, 0, 0}},
  };
  for (const row& r : rows) {
    TPool pool(r.chunkSize);
    for (int i = 0; i < r.bytesBefore; ++i) pool.writeByte(0xEE);
    pool.writeWideString(r.text);
    std::vector<uint8_t> expected(r.bytesBefore, 0xEE);
    expected.insert(expected.end(), r.expected.begin(), r.expected.end());
    EXPECT_EQ(contents(pool), expected) << r.chunkSize << "/" << r.bytesBefore;
    EXPECT_EQ(pool.size(), expected.size());
  }
}

TEST(ChunkPool, BlockWriteFillsTheChunkAndContinues) {
  TPool pool(16);
  std::vector<std::byte> block(40);
  for (size_t i = 0; i < block.size(); ++i) block[i] = std::byte(i);
  pool.writeByte(0xEE);
  pool.writeBlock(block);
  EXPECT_EQ(pool.size(), 41u);
  EXPECT_EQ(pool.chunkCount(), 3u); // 15 bytes fill the first chunk, 25 continue in chunks of 16
  std::vector<uint8_t> all = contents(pool);
  ASSERT_EQ(all.size(), 41u);
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(all[i + 1], i);
}

TEST(ChunkPool, DefaultChunksAndAPatchAcrossTheBorder) {
  TPool pool(0);
  std::vector<std::byte> block(16385, std::byte(0xAB));
  pool.writeBlock(block);
  EXPECT_EQ(pool.chunkCount(), 2u);
  EXPECT_EQ(pool.readByte(16384), 0xAB);
  pool.patchDword(16381, 0x04030201);
  EXPECT_EQ(pool.readDword(16381), 0x04030201u);
  EXPECT_EQ(pool.readByte(16383), 0x03);
  EXPECT_EQ(pool.readByte(16384), 0x04);
  EXPECT_EQ(pool.readWord(16383), 0x0403);
}

TEST(ChunkPool, TruncationDropsWholeChunksAndRemovedBytesReadAsZero) {
  TPool pool(8);
  for (int i = 1; i <= 20; ++i) pool.writeByte(static_cast<uint8_t>(i));
  ASSERT_EQ(pool.chunkCount(), 3u);
  pool.truncate(13); // drops the last chunk (4 bytes) and 1 more byte
  EXPECT_EQ(pool.size(), 7u);
  EXPECT_EQ(pool.chunkCount(), 1u);
  EXPECT_EQ(pool.readByte(6), 7);
  pool.skip(1);
  EXPECT_EQ(pool.readByte(7), 0);
  pool.writeByte(0x99);
  EXPECT_EQ(pool.readByte(8), 0x99);
  EXPECT_THROW(pool.truncate(100), backendError);
}

TEST(ChunkPool, ReadsFindTheirChunkAfterTruncationEmptiedOne) {
  TPool pool(8);
  for (int i = 0; i < 6; ++i) pool.writeByte(1);
  pool.writeDword(0x22222222); // 6 + 4: the dword starts the second chunk
  pool.truncate(10);           // the second chunk goes, the first is emptied
  pool.writeDword(0x33333333); // refills the emptied first chunk
  pool.writeDword(0x44444444); // does not fit its last 2 bytes: a new chunk at offset 4
  EXPECT_EQ(pool.size(), 8u);
  EXPECT_EQ(pool.readDword(0), 0x33333333u);
  EXPECT_EQ(pool.readDword(4), 0x44444444u);
  pool.patchDword(2, 0x55555555);
  EXPECT_EQ(pool.readWord(0), 0x3333);
  EXPECT_EQ(pool.readDword(2), 0x55555555u);
}

TEST(ChunkPool, SkipReadsZeroAcrossABorder) {
  TPool pool(8);
  for (int i = 0; i < 6; ++i) pool.writeByte(0xFF);
  pool.skip(5);
  EXPECT_EQ(pool.size(), 11u);
  for (uint32_t at = 6; at < 11; ++at) EXPECT_EQ(pool.readByte(at), 0) << at;
}

// A pool given room for its first chunk: the room's old content never shows (skipped bytes read
// as 0, also after a reset, which uses the room again); what does not fit goes on in chunks of the
// pool's own; a first write larger than the room does not use it.
TEST(ChunkPool, ALentFirstChunkReadsAsFreshMemory) {
  using bytes = std::vector<uint8_t>;
  std::vector<std::byte> room(8, std::byte(0xCC)); // a chunk size of 6 rounded up
  {
    TPool pool(6, room.data());
    pool.writeByte(1);
    pool.skip(3);
    pool.writeDword(0x55667788);
    EXPECT_EQ(room[0], std::byte(1));
    EXPECT_EQ(pool.chunkCount(), 1u);
    pool.writeByte(9);
    EXPECT_EQ(pool.chunkCount(), 2u);
    EXPECT_EQ(contents(pool), (bytes{1, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 9}));
    pool.reset();
    std::fill(room.begin(), room.end(), std::byte(0xCC));
    pool.skip(2);
    pool.writeByte(7);
    EXPECT_EQ(contents(pool), (bytes{0, 0, 7}));
    EXPECT_EQ(room[2], std::byte(7));
  }
  std::fill(room.begin(), room.end(), std::byte(0xCC));
  TPool larger(6, room.data());
  larger.writeWideString(u"abcd");
  EXPECT_EQ(contents(larger), (bytes{'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0}));
  EXPECT_EQ(room[0], std::byte(0xCC));
}

// A first chunk lent already filled: its bytes are the pool's first, the pool goes on in chunks of
// that size, and after a reset the room reads as fresh memory again.
TEST(ChunkPool, AFilledFirstChunkHoldsThePoolsFirstBytes) {
  using bytes = std::vector<uint8_t>;
  std::vector<std::byte> room{std::byte(1), std::byte(2), std::byte(3), std::byte(4),
                              std::byte(5), std::byte(6), std::byte(0), std::byte(0)};
  TPool pool(TPool::filledChunk{room.data(), 6});
  EXPECT_EQ(pool.size(), 6u);
  EXPECT_EQ(pool.chunkSize(), 6u);
  pool.writeWord(0x0807);
  EXPECT_EQ(pool.chunkCount(), 1u);
  pool.writeByte(9);
  EXPECT_EQ(pool.chunkCount(), 2u);
  EXPECT_EQ(contents(pool), (bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  pool.reset();
  std::fill(room.begin(), room.end(), std::byte(0xCC));
  pool.skip(3);
  pool.writeByte(7);
  EXPECT_EQ(contents(pool), (bytes{0, 0, 0, 7}));
  EXPECT_EQ(room[3], std::byte(7));
  EXPECT_THROW(TPool(TPool::filledChunk{room.data(), 0}), backendError);
}

// The adder finds each dword wherever the offsets before it left the walk: rising offsets over
// several chunks, a lower one after a higher, a dword across a border, a dword at the very end;
// each value gains its addend and no other byte changes. An offset the pool does not hold whole is
// refused.
TEST(ChunkPool, TheDwordAdderPatchesEachFieldWhateverTheOrder) {
  struct row {
    const char* what;
    std::vector<uint32_t> offsets; // each dword gets (offset + 1) added to each of its bytes
  };
  const std::vector<row> rows = {
      {"rising through the chunks", {0, 4, 9, 16, 30}},
      {"falling", {30, 16, 9, 4, 0}},
      {"back and forth", {17, 2, 26, 11}},
      {"across borders, 2, 3 and 1 bytes before them", {6, 13, 23}},
      {"the same field twice", {8, 8}},
  };
  for (const row& r : rows) {
    TPool pool(8);
    std::vector<uint8_t> expected;
    for (uint8_t i = 0; i < 34; ++i) {
      pool.writeByte(i);
      expected.push_back(i);
    }
    TPool::dwordAdder adder(pool);
    for (uint32_t offset : r.offsets) {
      const uint32_t addend = 0x01010101u * (offset + 1);
      adder.add(offset, addend);
      uint32_t value = 0;
      for (int k = 3; k >= 0; --k) value = value << 8 | expected[offset + k];
      value += addend;
      for (int k = 0; k < 4; ++k) expected[offset + k] = static_cast<uint8_t>(value >> (8 * k));
    }
    EXPECT_EQ(contents(pool), expected) << r.what;
    EXPECT_THROW(adder.add(31, 1), backendError) << r.what;
  }
}

TEST(ChunkPool, ResetKeepsTheChunkSize) {
  TPool pool(8);
  pool.writeDword(1);
  pool.writeDword(2);
  pool.writeDword(3);
  pool.reset();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.chunkCount(), 0u);
  EXPECT_EQ(pool.chunkSize(), 8u);
  EXPECT_THROW(pool.readByte(0), backendError);
}

} // namespace
} // namespace cvx::cgen
