// Known-answer bytes of new database files of both engines, written by hand from the layout: the
// header fields, the blocks after the lock area and nothing else; and the refusal of files of the
// other engine or with a wrong magic.
#include "chainTestSupport.h"

namespace cvx::chain::test {
namespace {

struct bytesAt {
  std::uint32_t offset;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

std::vector<std::uint8_t> image(std::size_t size, const std::vector<bytesAt>& parts) {
  std::vector<std::uint8_t> out(size, 0);
  for (const auto& p : parts) std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + p.offset);
  return out;
}

std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) {
    auto w = le32(v);
    out.insert(out.end(), w.begin(), w.end());
  }
  return out;
}

// A new UTF-16-engine file: header, lock area, then chain names (576), chain table (592), ref table
// (612), tree table (888), tree names (908) and the free-list table (924 to 6044). Every change
// counter went from 1 to 2 at the write-back.
const std::vector<std::uint8_t> newWideFile =
    image(6044, {
                    {0, {0x03}},
                    {8, {'r', 0, 'a', 0, 'v', 0, 'a', 0, 'v', 0, 'e', 0, 0, 0}},
                    {24, {0xBC, 0x02, 0x00, 0x00}}, // version 700
                    {28, {0x12}},                   // open flags 18
                    {33, {0x03}},                   // share mode 3
                    {53, {0x01, 0x01}},             // tables loaded, in transaction
                    {68, {0x02}},                   // header counter
                    {88, {0x02}},
                    {100, {0x40, 0x02}}, // chain names at 576
                    {112, {0x02}},
                    {124, {0x50, 0x02}}, // chain table at 592
                    {132, {0x8C, 0x03}}, // tree names at 908
                    {140, {0x02}},
                    {156, {0x78, 0x03}}, // tree table at 888
                    {164, {0x02}},
                    {192, {0xFF, 0xFF, 0xFF, 0xFF}}, // no free selector
                    {200, {0x64, 0x02}},             // ref table at 612
                    {208, {0x02}},
                    {260, {0x9C, 0x03}}, // free lists at 924
                    {268, {0x02}},
                    {284, {0x9C, 0x17}}, // used bytes 6044
                    {308, {0x9C, 0x17}}, // storage end 6044
                    {576, words({16, 16, 64, 0})},
                    {592, words({20, 0, 0, 2, 8})},
                    {612, words({276, 64, 1, 64, 4})},
                    {888, words({20, 0, 0, 2, 16})},
                    {908, words({16, 16, 64, 0})},
                });

// The 8-bit engine: 312-byte header with the magic as bytes and every field from the version on
// 8 bytes lower; blocks from 568.
const std::vector<std::uint8_t> newNarrowFile = image(6036, {
                                                                {0, {0x03}},
                                                                {8, {'r', 'a', 'v', 'a', 'v', 'e', 0, 0}},
                                                                {16, {0x2F, 0x01, 0x00, 0x00}}, // version 303
                                                                {20, {0x12}},
                                                                {25, {0x03}},
                                                                {45, {0x01, 0x01}},
                                                                {60, {0x02}},
                                                                {80, {0x02}},
                                                                {92, {0x38, 0x02}}, // chain names at 568
                                                                {104, {0x02}},
                                                                {116, {0x48, 0x02}}, // chain table at 584
                                                                {124, {0x84, 0x03}}, // tree names at 900
                                                                {132, {0x02}},
                                                                {148, {0x70, 0x03}}, // tree table at 880
                                                                {156, {0x02}},
                                                                {184, {0xFF, 0xFF, 0xFF, 0xFF}},
                                                                {192, {0x5C, 0x02}}, // ref table at 604
                                                                {200, {0x02}},
                                                                {252, {0x94, 0x03}}, // free lists at 916
                                                                {260, {0x02}},
                                                                {276, {0x94, 0x17}}, // used bytes 6036
                                                                {300, {0x94, 0x17}}, // storage end 6036
                                                                {568, words({16, 16, 64, 0})},
                                                                {584, words({20, 0, 0, 2, 8})},
                                                                {604, words({276, 64, 1, 64, 4})},
                                                                {880, words({20, 0, 0, 2, 16})},
                                                                {900, words({16, 16, 64, 0})},
                                                            });

struct engineCase {
  engineKind kind;
  const std::vector<std::uint8_t>* expected;
  spaceStatistics statistics;
};

TEST(FileFormat, NewFileHasKnownBytesAndStatistics) {
  const engineCase cases[] = {
      {engineKind::wide, &newWideFile, {0, 5808, 6044, 0}},
      {engineKind::narrow, &newNarrowFile, {0, 5800, 6036, 0}},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    auto db = database::createFile(c.kind, folder.path("new.cvdb"), u"Z:\\new.cvdb");
    auto stats = db->statistics();
    EXPECT_EQ(stats.termCount, c.statistics.termCount);
    EXPECT_EQ(stats.memoryBytes, c.statistics.memoryBytes);
    EXPECT_EQ(stats.usedBytes, c.statistics.usedBytes);
    EXPECT_EQ(db->checkConsistency(), "");
    db->close();
    auto bytes = readFile(folder.path("new.cvdb"));
    ASSERT_EQ(bytes.size(), c.expected->size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], (*c.expected)[i]) << "byte " << i << " of engine " << int(c.kind);
  }
}

TEST(FileFormat, PoolsAndTablesGrowByTheirSteps) {
  // One chain "a" with a 4-byte term: the name pool grows by its step of 64 (not just by the node),
  // the chain table by 2 entries; the ref table still has room. Counted after a reopen.
  struct growthCase {
    engineKind kind;
    std::uint32_t poolUsed, memoryBytes, usedBytes;
  };
  // Beside a new file's figures: 64 more pool bytes, 16 more table bytes, and the 16-byte term.
  const growthCase cases[] = {{engineKind::wide, 32, 5808 + 64 + 16, 6044 + 64 + 16 + 16},
                              {engineKind::narrow, 30, 5800 + 64 + 16, 6036 + 64 + 16 + 16}};
  for (const auto& c : cases) {
    scratchFolder folder;
    auto made = database::createFile(c.kind, folder.path("g"), u"Z:\\g");
    made->chainInsertBack(units("a"), bytesOf("abcd"));
    made->close();
    auto db = database::openFile(c.kind, folder.path("g"), u"Z:\\g", database::openMode::normal);
    const std::uint32_t pool = db->stored().chainNamesPos, table = db->stored().chainTablePos;
    EXPECT_EQ(db->readWord(pool, 0), 80u);
    EXPECT_EQ(db->readWord(pool, 4), c.poolUsed);
    EXPECT_EQ(db->readWord(pool, 8), 64u);
    EXPECT_EQ(db->readWord(table, 0), 36u);
    EXPECT_EQ(db->readWord(table, 4), 2u);
    EXPECT_EQ(db->readWord(table, 8), 1u);
    auto stats = db->statistics();
    EXPECT_EQ(stats.memoryBytes, c.memoryBytes);
    EXPECT_EQ(stats.usedBytes, c.usedBytes);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(FileFormat, StoredHeaderFieldsLieAtTheirOffsets) {
  // A file whose stored fields are all non-zero: paged refs, released refs with reuse then switched
  // off, a freed chain entry and tree index, a freed large block. Each field is read from the bytes
  // at its place (8 lower in the 8-bit engine from the version on).
  for (engineKind kind : {engineKind::wide, engineKind::narrow}) {
    scratchFolder folder;
    auto db = database::createFile(kind, folder.path("h"), u"Z:\\h");
    std::vector<ref> refs;
    for (int i = 0; i < 1030; ++i)
      refs.push_back(db->chainInsertBack(units("c"), bytesOf(std::to_string(i))));
    db->termDelete(units("c"), refs[3]);
    db->termDelete(units("c"), refs[1029]);
    db->termDelete(units("e"), db->chainInsertBack(units("e"), bytesOf("e")));
    db->termDelete(units("c"), db->chainInsertBack(units("c"), binary(2000, 'x')));
    for (const char* name : {"t0", "t1"}) db->btClose(db->btCreate(units(name), 4, 2, false));
    db->btDelete(units("t1"));
    db->reuseRefs(false);
    db->flush();
    const header h = db->stored();
    db->close();
    const auto bytes = readFile(folder.path("h"));
    struct fieldCase {
      std::uint32_t offset;
      const char* what;
      std::uint32_t value;
      bool byte;
    };
    const fieldCase fields[] = {
        {24, "version", h.version, false},
        {68, "headerCounter", h.headerCounter.words[0], false},
        {88, "chainNamesCounter", h.chainNamesCounter.words[0], false},
        {100, "chainNamesPos", h.chainNamesPos, false},
        {124, "chainTablePos", h.chainTablePos, false},
        {132, "treeNamesPos", h.treeNamesPos, false},
        {156, "treeTablePos", h.treeTablePos, false},
        {176, "freeTreeHead", h.freeTreeHead, false},
        {200, "refTablePos", h.refTablePos, false},
        {220, "pagedRefs", h.pagedRefs, true},
        {224, "currentRefPage", h.currentRefPage, false},
        {228, "currentRefSlot", h.currentRefSlot, false},
        {232, "currentRefPagePos", h.currentRefPagePos, false},
        {236, "freeRefHead", h.freeRefHead, false},
        {260, "freeListsPos", h.freeListsPos, false},
        {280, "termCount", h.termCount, false},
        {284, "usedBytes", h.usedBytes, false},
        {288, "freeChainHead", h.freeChainHead, false},
        {292, "topFreeList", h.topFreeList, false},
        {296, "noRefReuse", h.noRefReuse, true},
        {308, "storageEnd", h.storageEnd, false},
    };
    for (const auto& f : fields) {
      const std::uint32_t at = kind == engineKind::narrow && f.offset >= 24 ? f.offset - 8 : f.offset;
      EXPECT_NE(f.value, 0u) << f.what;
      EXPECT_EQ(f.byte ? bytes[at] : wordOf(bytes.data() + at), f.value)
          << f.what << " narrow " << (kind == engineKind::narrow);
    }
    EXPECT_EQ(h.freeRefHead, refs[1029]);
    EXPECT_EQ(h.freeChainHead, 1u);
    EXPECT_EQ(h.freeTreeHead, 1u);
    EXPECT_EQ(h.storageEnd, bytes.size());
  }
}

TEST(FileFormat, OtherEngineAndWrongMagicAreRefused) {
  struct refusal {
    engineKind writer, reader;
    std::uint32_t patchOffset;
    std::uint8_t patchValue;
    std::uint32_t code;
  };
  const refusal cases[] = {
      {engineKind::narrow, engineKind::wide, 0, 3, incorrectDbVersion}, // offset 24 holds modes
      {engineKind::wide, engineKind::narrow, 0, 3, incorrectDbVersion}, // offset 16 holds the magic
      {engineKind::wide, engineKind::wide, 8, 'x', invalidDb},          // wrong magic, right version
      {engineKind::narrow, engineKind::narrow, 9, 'x', invalidDb},
      {engineKind::wide, engineKind::wide, 25, 0x03, incorrectDbVersion}, // version 700 + 0x300
      {engineKind::wide, engineKind::wide, 64, 1, invalidDb},             // marked, no journal
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    database::createFile(c.writer, folder.path("f"), u"Z:\\f")->close();
    auto bytes = readFile(folder.path("f"));
    bytes[c.patchOffset] = c.patchValue;
    writeFile(folder.path("f"), bytes);
    EXPECT_EQ(errorOf([&] {
                database::openFile(c.reader, folder.path("f"), u"Z:\\f", database::openMode::normal);
              }),
              c.code)
        << c.patchOffset;
  }
}

TEST(FileFormat, OlderVersionKeepsItsVersionAndExactSizes) {
  scratchFolder folder;
  database::createFile(engineKind::wide, folder.path("old"), u"Z:\\old")->close();
  auto bytes = readFile(folder.path("old"));
  bytes[24] = 0x2E; // 302
  bytes[25] = 0x01;
  writeFile(folder.path("old"), bytes);
  auto db = database::openFile(engineKind::wide, folder.path("old"), u"Z:\\old", database::openMode::normal);
  ref r = db->chainInsertBack(units("c"), binary(1300 - 12, 7));
  std::uint32_t used = db->statistics().usedBytes;
  EXPECT_EQ(used, 6044u + 1300u);
  db->termDelete(units("c"), r);
  db->close();
  auto after = readFile(folder.path("old"));
  EXPECT_EQ(after[24], 0x2E);
  EXPECT_EQ(after[25], 0x01);
  EXPECT_EQ(after.size(), 6044u + 1300u);
  // At the write-back the grown chain table (36 bytes) took the freed 1300-byte block from list
  // 1029; the 1264 bytes left stay unrounded and lie on list 1024 + 1264 / 256 = 1028.
  auto word = [&](std::size_t at) {
    return std::uint32_t(after[at] | (after[at + 1] << 8) | (after[at + 2] << 16) | (after[at + 3] << 24));
  };
  std::uint32_t freeLists = word(260);
  EXPECT_EQ(word(freeLists + 4 * 1028), 6044u + 36u);
  EXPECT_EQ(word(6044 + 36), 1264u);
  EXPECT_EQ(word(292), 1028u); // top free list
}

} // namespace
} // namespace cvx::chain::test
