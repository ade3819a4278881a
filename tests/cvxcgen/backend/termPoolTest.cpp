// Read-only data allocators: block layout with references, large blocks, alignment, nested
// allocators and strings written straight into the segment.
#include "cvxcgen/backend/termPool.h"

#include "backendTestSupport.h"
#include "cvxcgen/backend/backendError.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::cgen {
namespace {

using testing::bytesOf;
using testing::segmentBytes;

struct ReadOnlyData : testing::objectFileFixture {
  ISegment* rdata = nullptr;
  TReferedEntity* target = nullptr;
  void SetUp() override {
    objectFileFixture::SetUp();
    rdata = GEN_CreateSegment(".rdata", 0x40000040, 0);
    target = GEN_CreateNamedReferedEntity(u"_target");
  }
};

TEST_F(ReadOnlyData, ABlockOfBytesAndReferences) {
  rdata->emitByte(0xFF);
  readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
  block->putDword(1);
  block->putReference(target);
  block->putByte(2);
  block->putReferenceWithOffset(target, 8);
  block->putReferenceWithOffset(target, -1); // a reference right after a reference
  block->putWord(0x0403);
  block->putQword(0x0C0B0A0908070605ull);
  block->putData(std::as_bytes(std::span("\x0D\x0E", 2)));
  block->putBinary(std::as_bytes(std::span("\x0F", 1)));
  block->putString8("ab");
  EXPECT_EQ(rdata->getPosition(), 1u); // nothing is written before finish
  EXPECT_EQ(GEN_GetCurrentSegment(), text);
  TReferedEntity* entity = block->finish();
  EXPECT_EQ(GEN_GetCurrentSegment(), text); // restored
  EXPECT_EQ(entity->segment, rdata);
  EXPECT_EQ(entity->offset, 1u);
  EXPECT_EQ(segmentBytes(*rdata, 1),
            bytesOf({1, 0, 0, 0, 0, 0, 0, 0,    2,    8,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                     3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 'a',  'b',  0}));
  auto relocations = rdata->getRelocations();
  ASSERT_EQ(relocations.size(), 3u);
  EXPECT_EQ(relocations[0].offset, 5u);
  EXPECT_EQ(relocations[1].offset, 10u);
  EXPECT_EQ(relocations[2].offset, 14u);
  for (const Relocation& relocation : relocations) {
    EXPECT_EQ(relocation.entity, target);
    EXPECT_EQ(relocation.type, relocationType::dir32);
  }
}

// A block keeps every byte and reference however large it grows: bytes, a reference after them,
// one more byte.
TEST_F(ReadOnlyData, ALargeBlockKeepsEveryByteAndReference) {
  for (uint32_t before : {0u, 59u, 60u, 61u, 64u, 300u}) {
    SCOPED_TRACE(before);
    const uint32_t start = rdata->getPosition();
    readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < before; ++i) {
      block->putByte(static_cast<uint8_t>(i));
      expected.push_back(static_cast<uint8_t>(i));
    }
    block->putReferenceWithOffset(target, 0x01020304);
    block->putByte(0xAA);
    expected.insert(expected.end(), {4, 3, 2, 1, 0xAA});
    block->finish();
    EXPECT_EQ(segmentBytes(*rdata, start), expected);
    ASSERT_FALSE(rdata->getRelocations().empty());
    EXPECT_EQ(rdata->getRelocations().back().offset, start + before);
  }
}

// Every reference of a block becomes a relocation of its field, in order, however many the block
// holds; each entity referred to is marked so.
TEST_F(ReadOnlyData, EveryReferenceOfABlockIsRelocatedInOrder) {
  for (uint32_t count : {1u, 5u, 6u, 7u, 12u, 13u, 40u}) {
    SCOPED_TRACE(count);
    rdata->emitByte(0x55); // the block starts past the segment's start
    const uint32_t start = rdata->getPosition();
    const std::size_t before = rdata->getRelocations().size();
    readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
    std::vector<TReferedEntity*> targets;
    std::vector<uint8_t> expected;
    for (uint32_t k = 0; k < count; ++k) {
      targets.push_back(GEN_CreateUmNamedReferedEntity());
      block->putReferenceWithOffset(targets.back(), static_cast<int32_t>(k));
      expected.insert(expected.end(), {static_cast<uint8_t>(k), 0, 0, 0});
    }
    block->finish();
    EXPECT_EQ(segmentBytes(*rdata, start), expected);
    const auto relocations = rdata->getRelocations().subspan(before);
    ASSERT_EQ(relocations.size(), count);
    for (uint32_t k = 0; k < count; ++k) {
      EXPECT_EQ(relocations[k].entity, targets[k]) << k;
      EXPECT_EQ(relocations[k].offset, start + 4 * k) << k;
      EXPECT_EQ(relocations[k].type, relocationType::dir32) << k;
      EXPECT_TRUE(targets[k]->referenced) << k;
    }
  }
}

TEST_F(ReadOnlyData, AlignedBlocksStartAtAMultipleOfFour) {
  struct row {
    uint32_t before;
    bool align;
    uint32_t start;
    bool wideString; // written straight into the segment
  };
  for (row r : {row{6, true, 8, false}, row{6, false, 6, false}, row{8, true, 8, false},
                row{6, true, 8, true}, row{7, false, 7, true}}) {
    ISegment* data = GEN_CreateSegment(".rdata", 0x40000040, 0);
    for (uint32_t i = 0; i < r.before; ++i) data->emitByte(0xFF);
    TReferedEntity* given = GEN_CreateUmNamedReferedEntity();
    readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocatorRE(data, given);
    block->setAlign(r.align);
    if (r.wideString)
      block->putWideString(u"\u0007");
    else
      block->putByte(7);
    EXPECT_EQ(block->finish(), given);
    EXPECT_EQ(given->offset, r.start) << r.before;
    EXPECT_EQ(data->readByte(r.start), 7);
  }
}

TEST_F(ReadOnlyData, ABlockFinishedInsideAnotherLiesBeforeIt) {
  readOnlyDataAllocator_interface* outer = TermPool::GEN_CreateROAllocator(rdata);
  outer->putDword(0x11111111);
  readOnlyDataAllocator_interface* inner = TermPool::GEN_CreateROAllocator(rdata);
  EXPECT_EQ(TermPool::openAllocators(), 2);
  inner->putWideString(u"hi"); // another allocator is open: kept until finish
  EXPECT_EQ(rdata->getPosition(), 0u);
  TReferedEntity* innerEntity = inner->finish();
  outer->putReference(innerEntity);
  TReferedEntity* outerEntity = outer->finish();
  EXPECT_EQ(TermPool::openAllocators(), 0);
  EXPECT_EQ(innerEntity->offset, 0u);
  EXPECT_EQ(outerEntity->offset, 6u);
  EXPECT_EQ(segmentBytes(*rdata), bytesOf({'h', 0, 'i', 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0}));
  ASSERT_EQ(rdata->getRelocationCount(), 1u);
  EXPECT_EQ(rdata->getRelocations()[0].entity, innerEntity);
}

TEST_F(ReadOnlyData, AStringOfTheOnlyOpenEmptyAllocatorIsWrittenAtOnce) {
  rdata->emitByte(0xFF);
  readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
  block->putWideString(u"ok");
  EXPECT_EQ(segmentBytes(*rdata), bytesOf({0xFF, 'o', 0, 'k', 0, 0, 0}));
  EXPECT_EQ(GEN_GetCurrentSegment(), text);
  TReferedEntity* entity = block->finish();
  EXPECT_EQ(entity->offset, 1u);
  EXPECT_EQ(rdata->getPosition(), 7u);
  // A block that wrote its string takes no further data.
  readOnlyDataAllocator_interface* second = TermPool::GEN_CreateROAllocator(rdata);
  second->putWideString(u"x");
  EXPECT_THROW(second->putByte(1), backendError);
  second->finish();
}

TEST_F(ReadOnlyData, AStringAfterEarlierDataKeepsThatData) {
  readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
  block->putDword(0x01020304);
  block->putWideString(u"z");
  EXPECT_EQ(rdata->getPosition(), 0u);
  TReferedEntity* entity = block->finish();
  EXPECT_EQ(entity->offset, 0u);
  EXPECT_EQ(segmentBytes(*rdata), bytesOf({4, 3, 2, 1, 'z', 0, 0, 0}));
}

// An allocator belongs to its object file: one left open when a unit's object file is dropped
// (a unit stopped by an error) neither lives on nor counts in the next file, whose only open
// allocator writes its string at once again.
TEST_F(ReadOnlyData, AnAllocatorLeftOpenGoesWithItsObjectFile) {
  TermPool::GEN_CreateROAllocator(rdata)->putDword(1);
  EXPECT_EQ(TermPool::openAllocators(), 1);
  dropCurrentObjectFile();
  EXPECT_EQ(TermPool::openAllocators(), 0);
  objectFileFixture::SetUp();
  ISegment* next = GEN_CreateSegment(".rdata", 0x40000040, 0);
  readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(next);
  EXPECT_EQ(TermPool::openAllocators(), 1);
  block->putWideString(u"ok");
  EXPECT_EQ(segmentBytes(*next), bytesOf({'o', 0, 'k', 0, 0, 0}));
  block->finish();
  EXPECT_EQ(TermPool::openAllocators(), 0);
}

// A finished allocator hands its room on to the next one made: nothing of its bytes or references
// (a few, or more than it keeps in place) shows in the next block, and data it is given once
// finished is refused without reaching the next block.
TEST_F(ReadOnlyData, TheNextAllocatorStartsAfreshInTheRoomAFinishedOneHandsOn) {
  TReferedEntity* other = GEN_CreateNamedReferedEntity(u"_other");
  for (uint32_t count : {1u, 7u, 40u}) {
    SCOPED_TRACE(count);
    readOnlyDataAllocator_interface* first = TermPool::GEN_CreateROAllocator(rdata);
    for (uint32_t k = 0; k < count; ++k) first->putReferenceWithOffset(target, static_cast<int32_t>(k));
    first->finish();
    const uint32_t start = rdata->getPosition();
    const std::size_t before = rdata->getRelocations().size();
    readOnlyDataAllocator_interface* next = TermPool::GEN_CreateROAllocator(rdata);
    next->putByte(0xAB);
    EXPECT_THROW(first->putReference(target), backendError);
    EXPECT_THROW(first->putByte(1), backendError);
    next->putReference(other);
    next->finish();
    EXPECT_EQ(segmentBytes(*rdata, start), bytesOf({0xAB, 0, 0, 0, 0}));
    const auto relocations = rdata->getRelocations().subspan(before);
    ASSERT_EQ(relocations.size(), 1u);
    EXPECT_EQ(relocations[0].entity, other);
    EXPECT_EQ(relocations[0].offset, start + 1);
  }
}

TEST_F(ReadOnlyData, FinishingTwiceIsABrokenContract) {
  readOnlyDataAllocator_interface* block = TermPool::GEN_CreateROAllocator(rdata);
  block->putByte(1);
  block->finish();
  EXPECT_THROW(block->finish(), backendError);
  EXPECT_THROW(block->putByte(2), backendError);
  EXPECT_EQ(TermPool::openAllocators(), 0);
}

} // namespace
} // namespace cvx::cgen
