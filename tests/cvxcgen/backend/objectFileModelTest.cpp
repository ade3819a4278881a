// Object-file model: segments, entities, fix-ups, pooled symbols, alignment and basis types.
#include "backendTestSupport.h"
#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFile.h"

#include <gtest/gtest.h>

namespace cvx::cgen {
namespace {

using testing::bytesOf;
using testing::segmentBytes;
using ObjectFileModel = testing::objectFileFixture;

TEST_F(ObjectFileModel, SegmentsAreListedNewestFirstAndTheCurrentOneStays) {
  ISegment* a = GEN_CreateSegment("A", 0x40000040, 0);
  ISegment* b = GEN_CreateSegment("B", 0x40000040, 0);
  EXPECT_EQ(GEN_GetCurrentSegment(), text);
  EXPECT_EQ(GEN_SetCurrentSegment(b), text);
  EXPECT_EQ(GEN_GetCurrentSegment(), b);
  auto segments = currentObjectFile().segments();
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[1].get(), a); // creation order; the writer walks it backwards
  EXPECT_EQ(a->getComdatSelection(), 2);
  EXPECT_EQ(a->getComdatNumber(), 0u);
  EXPECT_EQ(a->getSectionEntity()->segment, a);
  EXPECT_EQ(a->getSectionEntity()->offset, 0u);
  EXPECT_FALSE(a->getSectionEntity()->named);
}

TEST_F(ObjectFileModel, EmitsLittleEndianAndTruncates) {
  text->emitByte(1);
  text->emitWord(0x0302);
  text->emitDword(0x07060504);
  text->emitWideString(u"A\u00e9");
  EXPECT_EQ(segmentBytes(*text), bytesOf({1, 2, 3, 4, 5, 6, 7, 'A', 0, 0xE9, 0, 0, 0}));
  text->truncate(6);
  EXPECT_EQ(text->getPosition(), 7u);
  text->patchByte(0xAA, 0);
  text->patchDword(0x0B0A0908, 3);
  EXPECT_EQ(segmentBytes(*text), bytesOf({0xAA, 2, 3, 8, 9, 10, 11}));
}

// Bytes removed from the end take their fix-ups with them: a relocation left behind would patch
// whatever is emitted over its field later.
TEST_F(ObjectFileModel, TruncationDropsTheRelocationsOfTheRemovedBytes) {
  struct row {
    uint32_t removed;
    std::vector<uint32_t> remainingOffsets;
  };
  for (const row& r : {row{0, {1, 6}}, row{1, {1}}, row{4, {1}}, row{5, {1}}, row{6, {}}, row{10, {}}}) {
    GEN_CreateObjectFile(nullptr);
    ISegment* code = GEN_CreateSegment(".text", 0x60000020, 0);
    GEN_SetCurrentSegment(code);
    TReferedEntity* callee = GEN_CreateNamedReferedEntity(u"_callee");
    GEN_EmitByte(0xE8);
    emitFixUp(callee, 0, relocationType::rel32); // field at 1..4
    GEN_EmitByte(0xB8);
    GEN_FixUpDirect(callee); // field at 6..9
    code->truncate(r.removed);
    std::vector<uint32_t> offsets;
    for (const Relocation& relocation : code->getRelocations()) offsets.push_back(relocation.offset);
    EXPECT_EQ(offsets, r.remainingOffsets) << r.removed;
    EXPECT_EQ(code->getRelocationCount(), r.remainingOffsets.size()) << r.removed;
  }
}

TEST_F(ObjectFileModel, AlignDwordSkipsBytesThatReadAsZero) {
  struct row {
    uint32_t position, aligned;
  };
  for (row r : {row{5, 8}, row{8, 8}, row{6, 8}, row{7, 8}, row{0, 0}}) {
    ISegment* data = GEN_CreateSegment(".data", 0xC0000040, 0);
    for (uint32_t i = 0; i < r.position; ++i) data->emitByte(0xFF);
    data->alignDword();
    EXPECT_EQ(data->getPosition(), r.aligned) << r.position;
    EXPECT_EQ(data->getRawData().size(), r.aligned);
    for (uint32_t at = r.position; at < r.aligned; ++at) EXPECT_EQ(data->readByte(at), 0);
  }
}

TEST_F(ObjectFileModel, SegmentWithDefaultChunksReadsAndPatchesAcrossTheBorder) {
  std::vector<std::byte> block(16385, std::byte(0x5A));
  text->emitData(block);
  EXPECT_EQ(text->getRawData().chunkCount(), 2u);
  EXPECT_EQ(text->readByte(16384), 0x5A);
  text->patchDwordAt(0xDEADBEEF, 16382 - 1);
  EXPECT_EQ(text->readDwordAt(16381), 0xDEADBEEFu);
  EXPECT_EQ(text->readByte(16384), 0xDE);
}

TEST_F(ObjectFileModel, EntitiesAreDefinedAtTheCurrentPosition) {
  text->emitDword(0);
  TReferedEntity* named = GEN_CreateNamedReferedEntity(u"_alpha");
  TReferedEntity* twin = GEN_CreateNamedReferedEntity(u"_alpha");
  EXPECT_NE(named, twin);
  EXPECT_EQ(GEN_IsDefinedReferedEntity(named), 0);
  GEN_DefineReferedEntity(named);
  GEN_DefineReferedEntityWithOffset(twin, -2);
  EXPECT_EQ(GEN_IsDefinedReferedEntity(named), 1);
  EXPECT_EQ(named->offset, 4u);
  EXPECT_EQ(twin->offset, 2u);
  TReferedEntity* based = GEN_CreateReferedEntityBasedFromRE(named, 8);
  EXPECT_EQ(based->segment, text);
  EXPECT_EQ(based->offset, 12u);
  EXPECT_FALSE(based->named);
  auto namedList = currentObjectFile().namedEntities();
  ASSERT_EQ(namedList.size(), 2u);
  EXPECT_EQ(namedList[0]->name, u"_alpha");
}

TEST_F(ObjectFileModel, FixUpDirectAndWithZeroAddendAreIdentical) {
  TReferedEntity* target = GEN_CreateNamedReferedEntity(u"_target");
  GEN_FixUpDirect(target);
  GEN_FixUpDirectOffset(target, 0);
  GEN_FixUpDirectOffset(target, -8);
  EXPECT_EQ(segmentBytes(*text), bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}));
  auto relocations = text->getRelocations();
  ASSERT_EQ(relocations.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(relocations[i].offset, 4 * i);
    EXPECT_EQ(relocations[i].type, relocationType::dir32);
    EXPECT_EQ(relocations[i].entity, target);
  }
  EXPECT_TRUE(target->referenced);
  EXPECT_TRUE(target->isLive());
}

TEST_F(ObjectFileModel, HeaderRelocationCountAddsTheCountRecordFrom0xFFFF) {
  TReferedEntity* target = GEN_CreateNamedReferedEntity(u"_t");
  for (int i = 0; i < 0xFFFE; ++i) text->addRelocation({target, 0, relocationType::dir32});
  EXPECT_EQ(text->getHeaderRelocationCount(), 0xFFFEu);
  text->addRelocation({target, 0, relocationType::dir32});
  EXPECT_EQ(text->getRelocationCount(), 0xFFFFu);
  EXPECT_EQ(text->getHeaderRelocationCount(), 0x10000u);
}

TEST_F(ObjectFileModel, PooledSymbolsAreSharedAndFlushedInOrder) {
  ISegment* strings = GEN_CreateSegment(".rdata", 0x40000040, 0);
  strings->emitByte(0x77);
  TReferedEntity* b = GEN_GetSymbolReferedEntityInSegment(strings, u"b");
  TReferedEntity* a = GEN_GetSymbolReferedEntityInSegment(strings, u"ab");
  TReferedEntity* upper = GEN_GetSymbolReferedEntityInSegment(strings, u"Z");
  EXPECT_EQ(GEN_GetSymbolReferedEntityInSegment(strings, u"b"), b);
  EXPECT_NE(GEN_GetSymbolReferedEntityInSegment(text, u"b"), b); // one entity per segment
  GEN_FlushSymbolsToSegment(strings);
  EXPECT_EQ(GEN_GetCurrentSegment(), text); // restored
  // Ascending by code unit: "Z" (0x5A) < "ab" < "b".
  EXPECT_EQ(segmentBytes(*strings), bytesOf({0x77, 'Z', 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 'b', 0, 0, 0}));
  EXPECT_EQ(upper->offset, 1u);
  EXPECT_EQ(a->offset, 5u);
  EXPECT_EQ(b->offset, 11u);
  EXPECT_EQ(b->segment, strings);
}

// Few texts and more than a few, asked in scrambled order and again: each text once, in ascending
// order, at its entity.
TEST_F(ObjectFileModel, PooledSymbolsOfEveryCountAreFoundAgainAndFlushedInOrder) {
  for (int count : {1, 2, 4, 5, 12}) {
    SCOPED_TRACE(count);
    ISegment* strings = GEN_CreateSegment(".rdata", 0x40000040, 0);
    std::vector<std::u16string> texts;
    std::vector<TReferedEntity*> entities;
    for (int k = 0; k < count; ++k) {
      texts.push_back(std::u16string(1, char16_t(u'a' + (k * 7) % count)) + u"x");
      entities.push_back(GEN_GetSymbolReferedEntityInSegment(strings, texts.back()));
      for (int j = 0; j <= k; ++j)
        EXPECT_EQ(GEN_GetSymbolReferedEntityInSegment(strings, texts[j]), entities[j]);
    }
    GEN_FlushSymbolsToSegment(strings);
    std::vector<uint8_t> expected;
    for (int k = 0; k < count; ++k)
      for (uint8_t byte : {uint8_t(u'a' + k), uint8_t(0), uint8_t('x'), uint8_t(0), uint8_t(0), uint8_t(0)})
        expected.push_back(byte);
    EXPECT_EQ(segmentBytes(*strings), expected);
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(entities[k]->segment, strings);
      EXPECT_EQ(entities[k]->offset, 6u * (texts[k][0] - u'a')) << k;
    }
  }
}

TEST_F(ObjectFileModel, LocalLabelsAreMadeUndefined) {
  LocalLabel* label = GEN_CreateLocalLabel();
  EXPECT_FALSE(label->defined);
  EXPECT_TRUE(label->pending.empty());
  EXPECT_EQ(label->entity, nullptr);
}

// A segment made holding a text is the segment made with the text's size as chunk size and the
// text emitted into it: the same bytes, position and chunks, also as more is written, skipped and
// truncated after it (texts with and without padding to 4 bytes, beyond a small section's room,
// outside ASCII).
TEST_F(ObjectFileModel, ASegmentMadeHoldingATextIsOneTheTextWasEmittedInto) {
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"a"), std::u16string(u"ab"),
        std::u16string(u"\u00e9\u65e5\U0001F600"), std::u16string(130, u'x'), std::u16string(3000, u'y')}) {
    ISegment* made = GEN_CreateWideStringSegment("CVXStrs", 0x40301040, text);
    ISegment* emitted =
        GEN_CreateSegment("CVXStrs", 0x40301040, static_cast<uint32_t>(2 * (text.size() + 1)));
    emitted->emitWideString(text);
    auto same = [&](const char* step) {
      EXPECT_EQ(segmentBytes(*made), segmentBytes(*emitted)) << text.size() << " units, " << step;
      EXPECT_EQ(made->getRawData().chunkCount(), emitted->getRawData().chunkCount()) << text.size() << step;
      EXPECT_EQ(made->getRawData().chunkSize(), emitted->getRawData().chunkSize()) << text.size() << step;
    };
    same("made");
    EXPECT_EQ(made->getName(), "CVXStrs");
    EXPECT_EQ(made->getCharacteristics(), 0x40301040u);
    EXPECT_EQ(made->getPosition(), 2 * (text.size() + 1));
    for (ISegment* segment : {made, emitted}) {
      segment->alignDword(); // the padding of the made one's room reads as 0
      segment->emitWord(0xAB);
      segment->alignDword();
      segment->emitDword(0x11223344);
    }
    same("written on");
    for (ISegment* segment : {made, emitted}) {
      segment->truncate(7);
      segment->alignDword();
      segment->emitByte(0x55);
    }
    same("truncated");
  }
  EXPECT_EQ(currentObjectFile().segments().size(), 13u); // .text and two per text
}

// A text laid in a section of a kind is the segment made by name and then allowed packing, with a
// named entity at its offset 0 whose name is the room handed out; a kind without a shared section
// allows none, and a kind found in an earlier object file is refused.
TEST_F(ObjectFileModel, ATextLaidInASectionOfAKindIsOneMadeByNameAndAllowedPacking) {
  const sectionKind packable = GEN_SectionKind("CVXStrs", 0x40301040, "CVXStrs", 0x40300040);
  const sectionKind alone = GEN_SectionKind("CVXSymb", 0x40201040);
  ISegment* byName = GEN_CreateWideStringSegment("CVXStrs", 0x40301040, u"abc");
  GEN_AllowPackingIntoSharedSection(byName, "CVXStrs", 0x40300040);
  const laidText laid = GEN_LayTextOfKind(packable, u"abc", 5);
  ISegment* ofKind = laid.section;
  EXPECT_EQ(ofKind->getName(), byName->getName());
  EXPECT_EQ(ofKind->getCharacteristics(), 0x40301040u);
  EXPECT_EQ(ofKind->getPackTarget(), byName->getPackTarget());
  EXPECT_NE(ofKind->getPackTarget(), 0);
  EXPECT_EQ(segmentBytes(*ofKind), segmentBytes(*byName));
  EXPECT_EQ(currentObjectFile().segments().back().get(), ofKind);
  std::copy_n(u"$abc$", 5, laid.name);
  EXPECT_EQ(laid.entity->segment, ofKind);
  EXPECT_EQ(laid.entity->offset, 0u);
  EXPECT_TRUE(laid.entity->named);
  EXPECT_EQ(laid.entity->name, u"$abc$");
  EXPECT_EQ(laid.entity->name.data()[5], u'\0');
  EXPECT_EQ(currentObjectFile().namedEntities().back(), laid.entity);
  // texts and names of every size keep to their own room
  for (std::size_t units : {0u, 1u, 2u, 3u, 130u}) {
    const std::u16string text(units, u'y');
    const laidText more = GEN_LayTextOfKind(alone, text, units + 1);
    std::fill_n(more.name, units + 1, u'n');
    EXPECT_EQ(more.entity->name, std::u16string(units + 1, u'n')) << units;
    EXPECT_EQ(more.section->getName(), "CVXSymb");
    EXPECT_EQ(more.section->getCharacteristics(), 0x40201040u);
    EXPECT_EQ(more.section->getPackTarget(), 0);
    EXPECT_EQ(more.section->getPosition(), 2 * (units + 1));
    std::vector<uint8_t> expected;
    for (std::size_t i = 0; i < units; ++i) expected.insert(expected.end(), {'y', 0});
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(segmentBytes(*more.section), expected) << units;
  }
  EXPECT_EQ(laid.entity->name, u"$abc$");
  EXPECT_EQ(segmentBytes(*ofKind), bytesOf({'a', 0, 'b', 0, 'c', 0, 0, 0}));
  GEN_CreateObjectFile(nullptr);
  EXPECT_THROW(GEN_LayTextOfKind(packable, u"abc", 5), backendError);
  EXPECT_TRUE(currentObjectFile().segments().empty());
  EXPECT_TRUE(currentObjectFile().namedEntities().empty());
}

// A segment of a kind is the segment made by name and then allowed packing, as more is written
// into it than its first chunk holds; a kind found in an earlier object file is refused.
TEST_F(ObjectFileModel, ASegmentOfAKindIsOneMadeByNameAndAllowedPacking) {
  for (const sectionKind& kind : {GEN_SectionKind("CVXInter", 0x40301040),
                                  GEN_SectionKind("CVXStrs", 0x40301040, "CVXStrs", 0x40300040)}) {
    for (uint32_t chunkSize : {0u, 32u, 1024u}) {
      ISegment* ofKind = GEN_CreateSegmentOfKind(kind, chunkSize);
      EXPECT_EQ(currentObjectFile().segments().back().get(), ofKind);
      ISegment* byName = GEN_CreateSegment(*kind.name, kind.characteristics, chunkSize);
      if (kind.packTarget != 0) GEN_AllowPackingIntoSharedSection(byName, "CVXStrs", 0x40300040);
      for (ISegment* segment : {ofKind, byName})
        for (uint32_t k = 0; k < 50; ++k) segment->emitDword(k);
      EXPECT_EQ(ofKind->getName(), byName->getName());
      EXPECT_EQ(ofKind->getName().data(), byName->getName().data()); // the object file's one copy
      EXPECT_EQ(ofKind->getCharacteristics(), byName->getCharacteristics());
      EXPECT_EQ(ofKind->getPackTarget(), byName->getPackTarget());
      EXPECT_EQ(segmentBytes(*ofKind), segmentBytes(*byName)) << chunkSize;
    }
  }
  const sectionKind earlier = GEN_SectionKind("CVXInter", 0x40301040);
  GEN_CreateObjectFile(nullptr);
  EXPECT_THROW(GEN_CreateSegmentOfKind(earlier, 32), backendError);
  EXPECT_TRUE(currentObjectFile().segments().empty());
}

// A segment's relocations stay in order and complete as the list outgrows its room in the pool and
// grows on the heap; truncation drops exactly those whose field it removed.
TEST_F(ObjectFileModel, RelocationsKeepTheirOrderAsTheListGrows) {
  for (uint32_t count : {2u, 4u, 5u, 9u, 100u}) {
    ISegment* segment = GEN_CreateSegment("R", 0x40000040, 0);
    GEN_SetCurrentSegment(segment);
    std::vector<TReferedEntity*> targets;
    for (uint32_t k = 0; k < count; ++k) {
      targets.push_back(GEN_CreateUmNamedReferedEntity());
      GEN_FixUpDirect(targets.back());
    }
    auto check = [&](uint32_t kept) {
      const auto relocations = segment->getRelocations();
      ASSERT_EQ(relocations.size(), kept) << count;
      EXPECT_EQ(segment->getRelocationCount(), kept) << count;
      for (uint32_t k = 0; k < kept; ++k) {
        EXPECT_EQ(relocations[k].entity, targets[k]) << count << " #" << k;
        EXPECT_EQ(relocations[k].offset, 4 * k) << count << " #" << k;
      }
    };
    check(count);
    segment->truncate(6); // the last field and half of the one before
    check(count - 2);
  }
}

// The number of a shared section is found again whatever was asked between (a name of another
// kind, one name with other characteristics).
TEST_F(ObjectFileModel, SharedSectionsAreNumberedOncePerNameAndCharacteristics) {
  ObjectFile& file = currentObjectFile();
  struct ask {
    std::string_view name;
    uint32_t characteristics;
    uint8_t number;
  };
  for (const ask& a : {ask{"A", 1, 1}, ask{"A", 1, 1}, ask{"A", 2, 2}, ask{"B", 1, 3}, ask{"A", 2, 2},
                       ask{"A", 1, 1}, ask{"AB", 1, 4}, ask{"A", 1, 1}, ask{"B", 1, 3}})
    EXPECT_EQ(file.sharedSectionNumber(a.name, a.characteristics), a.number)
        << a.name << " " << a.characteristics;
  EXPECT_EQ(file.sharedSections().size(), 4u);
}

// The pool's use, read before and after copying texts into it, is what it gave out in between:
// the texts and an alignment gap; where the texts fill blocks, also the unused ends of the blocks
// left behind and the pool's records in them (a text larger than the room left leaves all of that
// room behind). Counting the blocks alone would add the room still free in the newest block.
TEST_F(ObjectFileModel, ThePoolsUseIsWhatItGaveOut) {
  struct row {
    std::size_t texts;
    std::size_t units;
    std::size_t slack; // beyond the texts' bytes
  };
  for (const row& r : {row{1, 3, 2}, row{100, 7, 2}, row{5000, 20, 1024}, row{1, 20000, 0x4000 + 64}}) {
    GEN_CreateObjectFile(nullptr);
    ObjectFile& file = currentObjectFile();
    const std::u16string text(r.units, u'x');
    file.copyText(u"a"); // the pool's first block is made before the first reading
    const std::size_t before = file.poolBytesUsed();
    for (std::size_t k = 0; k < r.texts; ++k) file.copyText(text);
    const std::size_t used = file.poolBytesUsed() - before;
    const std::size_t asked = r.texts * 2 * (r.units + 1);
    EXPECT_GE(used, asked) << r.texts << " texts of " << r.units;
    EXPECT_LE(used, asked + r.slack) << r.texts << " texts of " << r.units;
  }
}

TEST(ObjectFileState, UseWithoutAnObjectFileIsABrokenContract) {
  dropCurrentObjectFile();
  EXPECT_THROW(GEN_CreateSegment(".text", 0, 0), backendError);
  EXPECT_THROW(GEN_EmitByte(1), backendError);
  EXPECT_FALSE(hasCurrentObjectFile());
}

TEST(BasisTypes, EveryRowIsFoundByItsPropertiesAndOthersAreNot) {
  using basisType::registersKind;
  using basisType::size;
  using U = basicTypes::unifyOperationKind;
  struct row {
    registersKind kind;
    size rowSize;
    U unify;
    const char16_t* name; // null: no such row
  };
  const row rows[] = {
      {registersKind::integerregister, size::bit_32_size, U::unifyas_unsigned, u"uint32"},
      {registersKind::integerregister, size::bit_32_size, U::unifyas_signed, u"int32"},
      {registersKind::integerregister, size::bit_32_size, U::unifyas_string, u"string"},
      {registersKind::integerregister, size::bit_32_size, U::unifyas_string8, u"string8"},
      {registersKind::integerregister, size::bit_8_size, U::unifyas_unsigned, u"uint8"},
      {registersKind::integerregister, size::bit_8_size, U::unifyas_signed, u"int8"},
      {registersKind::integerregister, size::bit_16_size, U::unifyas_unsigned, u"uint16"},
      {registersKind::integerregister, size::bit_16_size, U::unifyas_signed, u"int16"},
      {registersKind::integerregister, size::bit_64_size, U::unifyas_unsigned, u"uint64"},
      {registersKind::integerregister, size::bit_64_size, U::unifyas_signed, u"int64"},
      {registersKind::integerregister, size::bit_32_size, U::unifyas_binary, u"binary"},
      {registersKind::floatregister, size::bit_64_size, U::unifyas_real, u"real64"},
      {registersKind::floatregister, size::bit_80_size, U::unifyas_real, u"real80"},
      {registersKind::floatregister, size::bit_32_size, U::unifyas_real, u"real32"},
      {registersKind::integerregister, size::bit_0_size, U::unifyas_unsigned, u"void"},
      {registersKind::integerregister, size::bit_64_size, U::unifyas_real, nullptr},
      {registersKind::floatregister, size::bit_32_size, U::unifyas_signed, nullptr},
  };
  for (const row& r : rows) {
    const basisType_interface* found = GEN_CreateBasisType(r.kind, r.rowSize, r.unify);
    if (r.name == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getName(), std::u16string_view(r.name));
    EXPECT_EQ(found->getSize(), r.rowSize);
    EXPECT_EQ(found->getRegistersKind(), r.kind);
    EXPECT_EQ(found->getUnifyOperationKind(), r.unify);
  }
}

} // namespace
} // namespace cvx::cgen
