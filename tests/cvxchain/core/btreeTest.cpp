// B+trees and selectors: node layouts by engine and place, argument errors, splits at order 1,
// duplicates, searches and walks, selectors kept in step, and random insertions and deletions
// against a sorted model.
#include "chainTestSupport.h"

#include <map>
#include <random>
#include <set>

namespace cvx::chain::test {
namespace {

std::unique_ptr<database> make(engineKind kind, std::uint8_t place, const scratchFolder& folder) {
  if (place == memoryPlace) return database::createMemory(kind, units("m"));
  return database::createFile(kind, folder.path("t"), u"Z:\\t");
}

TEST(BTrees, NodeSizesByEngineAndPlace) {
  struct sizeCase {
    engineKind kind;
    std::uint8_t place;
    std::uint32_t nodeSize;
  };
  const sizeCase cases[] = {
      {engineKind::wide, filePlace, 408},
      {engineKind::wide, memoryPlace, 424},
      {engineKind::narrow, filePlace, 240},
      {engineKind::narrow, memoryPlace, 264},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    auto db = make(c.kind, c.place, folder);
    std::int32_t s = db->btCreate(units("t"), 20, 4, false);
    auto stats = db->btStatistics(s);
    EXPECT_EQ(stats.nodeSize, c.nodeSize);
    EXPECT_EQ(stats.keyLength, 20u);
    EXPECT_EQ(stats.order, 4u);
  }
}

TEST(BTrees, CreationArgumentsAreChecked) {
  struct argCase {
    std::int32_t keyLength, order;
    std::uint32_t error;
    std::uint32_t keyLengthAfter;
  };
  const argCase cases[] = {
      {15, 2, 0, 16},
      {1, 1, 0, 1},
      {255, 255, 0, 255},
      {0, 2, invalidKeyValue, 0},
      {256, 2, invalidKeyValue, 0},
      {10, 0, invalidOrderValue, 0},
      {10, 256, invalidOrderValue, 0},
      {0, 0, invalidKeyValue, 0},
      {-1, 2, invalidKeyValue, 0},
  };
  for (const auto& c : cases) {
    auto db = database::createMemory(engineKind::wide, units("m"));
    std::int32_t s = -1;
    EXPECT_EQ(errorOf([&] { s = db->btCreate(units("t"), c.keyLength, c.order, true); }), c.error);
    if (!c.error) {
      EXPECT_EQ(db->btStatistics(s).keyLength, c.keyLengthAfter);
    }
  }
  auto db = database::createMemory(engineKind::wide, units("m"));
  db->btCreate(units("t"), 4, 2, true);
  EXPECT_EQ(errorOf([&] { db->btCreate(units("t"), 4, 2, true); }), existsBTree);
}

TEST(BTrees, OrderOneSplitsAndEmptiesAgain) {
  for (std::uint8_t place : {filePlace, memoryPlace}) {
    scratchFolder folder;
    auto db = make(engineKind::wide, place, folder);
    std::int32_t s = db->btCreate(units("t"), 8, 1, false);
    db->keyInsert(s, units("a"), 1);
    db->keyInsert(s, units("b"), 2);
    db->keyInsert(s, units("c"), 3);
    auto stats = db->btStatistics(s);
    EXPECT_EQ(stats.nodeCount, 3u);
    EXPECT_EQ(stats.depth, 2u);
    EXPECT_EQ(stats.keyCount, 3u);
    EXPECT_EQ(db->checkConsistency(), "");
    for (auto [k, r] : std::vector<std::pair<const char*, int>>{{"b", 2}, {"a", 1}, {"c", 3}})
      db->keyDelete(s, units(k), r);
    stats = db->btStatistics(s);
    EXPECT_EQ(stats.nodeCount, 0u);
    EXPECT_EQ(stats.depth, 0u);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(BTrees, DuplicatesKeysAndCutting) {
  auto db = database::createMemory(engineKind::wide, units("m"));
  std::int32_t unique = db->btCreate(units("u"), 4, 2, false);
  std::int32_t dup = db->btCreate(units("d"), 4, 2, true);
  db->keyInsert(unique, units("k"), 5);
  EXPECT_EQ(errorOf([&] { db->keyInsert(unique, units("k"), 9); }), duplicateKey);
  EXPECT_EQ(errorOf([&] { db->keyDelete(unique, units("k"), 9); }), notFoundKeyAndRef);
  EXPECT_TRUE(db->keySearch(unique, units("k"), 0));
  EXPECT_FALSE(db->keySearch(unique, units("k"), 9));
  db->keyInsert(dup, units("k"), 9);
  db->keyInsert(dup, units("k"), 5);
  db->keyInsert(dup, units("k"), 5);
  EXPECT_EQ(db->keySearch(dup, units("k"), 0), 5);
  EXPECT_EQ(db->keySearch(dup, units("k"), 9), 9);
  db->keyDelete(dup, units("k"), 5);
  EXPECT_EQ(db->btStatistics(dup).keyCount, 2u);
  // Keys longer than the key length are cut the same way when stored and when searched.
  db->keyInsert(unique, units("longer"), 7);
  EXPECT_EQ(db->keySearch(unique, units("longXYZ"), 0), 7);
  auto current = db->keyCurrent(unique);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->first, units("long"));
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(BTrees, SelectorPositions) {
  auto db = database::createMemory(engineKind::wide, units("m"));
  std::int32_t s = db->btCreate(units("t"), 4, 1, false);
  for (auto [k, r] :
       std::vector<std::pair<const char*, int>>{{"b", 2}, {"d", 4}, {"f", 6}, {"h", 8}, {"j", 10}})
    db->keyInsert(s, units(k), r);
  enum op { search, next, prev, first, last, current };
  struct step {
    op what;
    const char* key;
    std::optional<std::int32_t> result;
  };
  const step steps[] = {
      {search, "e", std::nullopt},
      {current, nullptr, 6},
      {next, nullptr, 8},
      {search, "z", std::nullopt},
      {current, nullptr, std::nullopt},
      {next, nullptr, std::nullopt},
      {prev, nullptr, 10},
      {search, "a", std::nullopt},
      {prev, nullptr, std::nullopt},
      {next, nullptr, 2},
      {last, nullptr, 10},
      {prev, nullptr, 8},
      {first, nullptr, 2},
      {prev, nullptr, std::nullopt},
      {current, nullptr, std::nullopt},
      {next, nullptr, 2},
      {search, "f", 6},
      {next, nullptr, 8},
  };
  int index = 0;
  for (const auto& st : steps) {
    std::optional<std::int32_t> got;
    switch (st.what) {
    case search:
      got = db->keySearch(s, units(st.key), 0);
      break;
    case next:
      got = db->keyNext(s);
      break;
    case prev:
      got = db->keyPrev(s);
      break;
    case first:
      got = db->keyFirst(s);
      break;
    case last:
      got = db->keyLast(s);
      break;
    case current:
      if (auto c = db->keyCurrent(s)) got = c->second;
      break;
    }
    EXPECT_EQ(got, st.result) << "step " << index;
    ++index;
  }
  // A copied selector keeps the position and then moves alone; a change resets every selector.
  db->keySearch(s, units("d"), 0);
  std::int32_t copy = db->btCopySelector(s);
  EXPECT_EQ(db->keyCurrent(copy)->second, 4);
  db->keyNext(copy);
  EXPECT_EQ(db->keyCurrent(s)->second, 4);
  db->keyInsert(s, units("c"), 3);
  EXPECT_FALSE(db->keyCurrent(copy));
  EXPECT_EQ(db->keyNext(copy), 2);
  EXPECT_EQ(db->btStatistics(copy).keyCount, 6u);
  db->btClose(copy);
  db->btClose(copy);
  EXPECT_EQ(errorOf([&] { db->btClose(-1); }), invalidBTreeSel);
  EXPECT_EQ(errorOf([&] { db->keyNext(copy); }), invalidBTreeSel);
  EXPECT_EQ(errorOf([&] { db->btDelete(units("t")); }), deleteOpenBTree);
  db->btClose(s);
  db->btDelete(units("t"));
  db->btDelete(units("t"));
  EXPECT_EQ(errorOf([&] { db->btOpen(units("t")); }), absentBTree);
  std::int32_t again = db->btCreate(units("again"), 4, 1, false);
  EXPECT_EQ(db->btStatistics(again).keyCount, 0u);
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(BTrees, RandomChangesAgainstModel) {
  struct modelCase {
    engineKind kind;
    std::uint8_t place;
    std::int32_t order;
    bool duplicates;
  };
  const modelCase cases[] = {
      {engineKind::wide, filePlace, 1, false},  {engineKind::wide, memoryPlace, 2, true},
      {engineKind::narrow, filePlace, 3, true}, {engineKind::narrow, memoryPlace, 1, true},
      {engineKind::wide, filePlace, 16, false},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    auto db = make(c.kind, c.place, folder);
    std::int32_t s = db->btCreate(units("t"), 6, c.order, c.duplicates);
    std::multiset<std::pair<unitString, std::int32_t>> model;
    std::mt19937 random(c.order * 7 + c.duplicates);
    for (int step = 0; step < 600; ++step) {
      unitString key = units(std::to_string(random() % 50).c_str());
      std::int32_t r = static_cast<std::int32_t>(random() % 4);
      bool has = model.count({key, r}) > 0;
      bool keyTaken = false;
      for (auto& m : model) keyTaken |= m.first == key;
      if (random() % 3 == 0 && has) {
        db->keyDelete(s, key, r);
        model.erase(model.find({key, r}));
      } else if (!c.duplicates && keyTaken) {
        EXPECT_EQ(errorOf([&] { db->keyInsert(s, key, r); }), duplicateKey);
      } else {
        db->keyInsert(s, key, r);
        model.insert({key, r});
      }
      if (step % 50 == 0) {
        ASSERT_EQ(db->checkConsistency(), "") << step;
      }
    }
    std::vector<std::pair<unitString, std::int32_t>> walked;
    for (auto r = db->keyFirst(s); r; r = db->keyNext(s)) walked.push_back(*db->keyCurrent(s));
    std::vector<std::pair<unitString, std::int32_t>> expected(model.begin(), model.end());
    if (c.duplicates) {
      EXPECT_EQ(walked, expected);
    } else {
      EXPECT_EQ(walked.size(), expected.size());
    }
    std::vector<std::pair<unitString, std::int32_t>> backwards;
    for (auto r = db->keyLast(s); r; r = db->keyPrev(s)) backwards.push_back(*db->keyCurrent(s));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, walked);
    EXPECT_EQ(db->btStatistics(s).keyCount, model.size());
    for (auto& m : std::vector<std::pair<unitString, std::int32_t>>(model.begin(), model.end()))
      db->keyDelete(s, m.first, m.second);
    EXPECT_EQ(db->btStatistics(s).nodeCount, 0u);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(BTrees, TreesSurviveReopening) {
  scratchFolder folder;
  auto db = database::createFile(engineKind::narrow, folder.path("t"), u"Z:\\t");
  std::int32_t s = db->btCreate(units("names"), 10, 2, false);
  for (int i = 0; i < 100; ++i) db->keyInsert(s, units(("k" + std::to_string(i)).c_str()), i + 1);
  db->close();
  db = database::openFile(engineKind::narrow, folder.path("t"), u"Z:\\t", database::openMode::normal);
  std::int32_t again = db->btOpen(units("names"));
  EXPECT_EQ(db->btStatistics(again).keyCount, 100u);
  EXPECT_EQ(db->keySearch(again, units("k42"), 0), 43);
  EXPECT_EQ(db->treeNames(), std::vector<unitString>{units("names")});
  EXPECT_EQ(db->checkConsistency(), "");
}

} // namespace
} // namespace cvx::chain::test
