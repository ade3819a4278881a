// B+trees and selectors: node layouts by engine and place, argument errors, splits at order 1,
// duplicates, searches and walks, selectors kept in step, and random insertions and deletions
// against a sorted model.
#include "chainTestSupport.h"
#include "cvxchain/core/treeNode.h"

#include <functional>
#include <map>
#include <random>
#include <set>

namespace cvx::chain::test {
namespace {

// Any place other than memoryPlace gives a database on disk, always named "t" in the folder, so
// two of them in one folder would share a path. The memory variant leaves the folder unused.
// Callers declare the folder before the database, so the database is destroyed first.
std::unique_ptr<database> make(engineKind kind, std::uint8_t place, const scratchFolder& folder) {
  if (place == memoryPlace) return database::createMemory(kind, units("m"));
  return database::createFile(kind, folder.path("t"), u"Z:\\t");
}

// For the file place the sizes follow from the item layout: an 8-byte header, then 2 * order items
// of ref, link and key slot, where the slot has one unit more than the key length. Wide: 8 + 8 *
// (8 + 21 * 2) = 408; narrow: 8 + 8 * (8 + 21) = 240. The same trees in memory take 16 and 24
// bytes more per node, so a node size must not be carried from one place to the other.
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
  // Both limits are inclusive, 1 to 255. A length of 15 comes back as 16 while 1 and 255 stay as
  // given, so the length in force has to be read from the statistics. The row with both arguments
  // wrong expects the key error, which fixes the order of the checks.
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
    // A new database for each row keeps the name "t" free; otherwise the second valid row would
    // end in existsBTree.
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

// A node of order 1 holds at most two items. "a" and "b" fill the root; "c" splits it into a root
// with "b" and two leaves with "a" and "c", hence three nodes and depth 2.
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
    // "b" goes first because it stands in the root with a child on either side, so its removal has
    // to rearrange the tree instead of just shortening a leaf.
    for (auto [k, r] : std::vector<std::pair<const char*, int>>{{"b", 2}, {"a", 1}, {"c", 3}})
      db->keyDelete(s, units(k), r);
    stats = db->btStatistics(s);
    // The last deletion gives up the root as well: an empty tree has no node and depth 0.
    EXPECT_EQ(stats.nodeCount, 0u);
    EXPECT_EQ(stats.depth, 0u);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

// In the tree without duplicates the key alone must be unique, so ("k", 9) is refused beside ("k",
// 5), while a deletion must name the stored ref. A ref of 0 in a search stands for any ref.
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
  // A tree with duplicates takes even the identical pair twice. The pairs are then 5, 5, 9 in ref
  // order, so a search with ref 0 lands on 5, the lowest.
  db->keyInsert(dup, units("k"), 5);
  EXPECT_EQ(db->keySearch(dup, units("k"), 0), 5);
  EXPECT_EQ(db->keySearch(dup, units("k"), 9), 9);
  // A pair not stored is not found, though its successor has the key; the selector stands there.
  EXPECT_FALSE(db->keySearch(dup, units("k"), 7));
  EXPECT_EQ(db->keyCurrent(dup)->second, 9);
  // One of the two equal pairs goes and the other stays, so the count falls from 3 to 2.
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
  // Each row starts from the position the row before left, so rows cannot be reordered or dropped
  // singly. A failed search still moves the selector to the next larger key: "e" misses but stands
  // at "f" (6), and next then gives 8. "z" leaves it past the end, where next finds nothing and
  // prev gives 10. Running off the front is the mirror image: no current pair, and next gives 2.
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
      // Unlike the other calls, keyCurrent yields the key with its ref; without a current pair,
      // got stays empty and matches nullopt.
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
  // The copy stood at "f" before the insertion and would have gone on to 8. A reset selector
  // stands before the first pair instead, so next begins again at 2.
  EXPECT_EQ(db->keyNext(copy), 2);
  EXPECT_EQ(db->btStatistics(copy).keyCount, 6u);
  db->btClose(copy);
  // Closing a selector that is already closed is accepted, as an error here would fail the test;
  // -1, which was not handed out as a selector, is refused.
  db->btClose(copy);
  EXPECT_EQ(errorOf([&] { db->btClose(-1); }), invalidBTreeSel);
  EXPECT_EQ(errorOf([&] { db->keyNext(copy); }), invalidBTreeSel);
  EXPECT_EQ(errorOf([&] { db->btDelete(units("t")); }), deleteOpenBTree);
  db->btClose(s);
  db->btDelete(units("t"));
  // Deleting needs all selectors on the tree closed, which is why s is closed first. Deleting a
  // name that is no longer there passes without an error, whereas opening it reports absentBTree.
  db->btDelete(units("t"));
  EXPECT_EQ(errorOf([&] { db->btOpen(units("t")); }), absentBTree);
  std::int32_t again = db->btCreate(units("again"), 4, 1, false);
  EXPECT_EQ(db->btStatistics(again).keyCount, 0u);
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(BTrees, HostileNodesAreRefusedInBoundedTime) {
  // Trees of order 1 written by hand into a file: a node that claims more items than it holds, and
  // 64 levels whose every link leads to the one node below (a walk of all paths would take 3^63
  // visits). Inserting, searching and deleting the tree end in 1319; the checker reports them.
  struct hostileCase {
    const char* what;
    // itemsPerNode is how many items are written into a node, storedCount the number its header
    // claims. Order 1 allows two, so the 3 of the first case is one too many.
    std::uint32_t levels, itemsPerNode, storedCount;
    std::uint32_t insertError, searchError;
  };
  const hostileCase cases[] = {
      {"too many items", 1, 3, 3, invalidRefVal, invalidRefVal},
      {"every link to one node", maxTreeLevels, 2, 2, 0, 0},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    std::string path = folder.path("h");
    auto db = database::createFile(engineKind::wide, path, u"Z:\\h");
    std::int32_t s = db->btCreate(units("h"), 4, 1, false);
    // A node of order 1 is an 8-byte header and two items, so halving the rest gives the size of
    // one item.
    const std::uint32_t nodeSize = db->btStatistics(s).nodeSize, itemSize = (nodeSize - 8) / 2;
    std::vector<std::uint32_t> nodes(c.levels);
    // All blocks are allocated before any is filled, because a node stores the position of the
    // node one level below it.
    for (auto& n : nodes) n = db->allocBlock(nodeSize + itemSize); // room for one item too many
    for (std::uint32_t level = 0; level < c.levels; ++level) {
      std::vector<std::uint8_t> node(nodeSize + itemSize, 0);
      // The header's first child and the link of every item get this same position; the lowest
      // level gets 0, which means no child.
      const std::uint32_t below = level + 1 < c.levels ? nodes[level + 1] : 0;
      putWord(node.data(), below);
      putWord(node.data() + 4, c.storedCount);
      for (std::uint32_t i = 0; i < c.itemsPerNode; ++i) {
        std::uint8_t* item = node.data() + 8 + i * itemSize;
        // Refs tell level and item apart: item 1 of level 2 gets 202.
        putWord(item, 100 * level + i + 1);
        putWord(item + 4, below);
        item[8] = static_cast<std::uint8_t>('b' + 2 * i); // keys "b", "d", "f"
      }
      db->write(nodes[level], 0, node.data(), nodeSize + itemSize);
    }
    db->btClose(s);
    // The database must be closed before the file is patched, so that nothing it still has to
    // write can replace the patched words.
    db->close();
    auto bytes = readFile(path);
    // The word at 156 leads to a table, and the word 20 + 12 bytes into that gives the position of
    // the tree's descriptor. The word at 24 in the descriptor is the root, which until now
    // belonged to an empty tree.
    std::uint32_t descriptor = wordOf(bytes.data() + wordOf(bytes.data() + 156) + 20 + 12);
    putWord(bytes.data() + descriptor + 24, nodes[0]);
    putWord(bytes.data() + descriptor + 244, c.levels);
    writeFile(path, bytes);
    // Opening the file and the tree succeeds; the damage shows when the tree is checked or walked.
    db = database::openFile(engineKind::wide, path, u"Z:\\h", database::openMode::normal);
    EXPECT_NE(db->checkConsistency(), "") << c.what;
    s = db->btOpen(units("h"));
    // In the chain of 64 levels "d" already stands in the root, so this search ends there without
    // an error, while both copies below, which need the whole tree, fail.
    EXPECT_EQ(errorOf([&] { db->keySearch(s, units("d"), 0); }), c.searchError) << c.what;
    EXPECT_EQ(errorOf([&] { db->copyToMemory(units("copy")); }), copyFailed) << c.what;
    EXPECT_EQ(errorOf([&] { db->copyToFile(folder.path("copy"), u"Z:\\copy"); }), copyFailed) << c.what;
    // The insertion comes after the copies since it may change the tree. "c" falls between "b" and
    // "d" at each level and follows a single path down, so the chain case accepts it.
    EXPECT_EQ(errorOf([&] { db->keyInsert(s, units("c"), 7); }), c.insertError) << c.what;
    db->close();
    // Reopening leaves no selector on the tree; with s still open the deletion would end in
    // deleteOpenBTree before reaching the nodes.
    db = database::openFile(engineKind::wide, path, u"Z:\\h", database::openMode::normal);
    EXPECT_EQ(errorOf([&] { db->btDelete(units("h")); }), invalidRefVal) << c.what;
  }
}

TEST(BTrees, DeletedTreeIndexesAreTakenAgain) {
  // Trees 1 and 2 of 0..2 deleted: the next two trees take their indexes, last deleted first, and
  // the table keeps three entries.
  scratchFolder folder;
  auto db = database::createFile(engineKind::wide, folder.path("t"), u"Z:\\t");
  // Each tree is closed at once because an open tree cannot be deleted.
  for (const char* name : {"t0", "t1", "t2"}) db->btClose(db->btCreate(units(name), 4, 2, false));
  db->btDelete(units("t1"));
  db->btDelete(units("t2"));
  for (const char* name : {"a", "b"}) db->btClose(db->btCreate(units(name), 4, 2, false));
  // Flushed first, since the next check reads the stored table itself and not the trees through
  // their selectors.
  db->flush();
  EXPECT_EQ(db->readWord(db->stored().treeTablePos, 8), 3u);
  // The names come back sorted, not in table order: "t0" kept index 0 and is still listed last.
  EXPECT_EQ(db->treeNames(), (std::vector<unitString>{units("a"), units("b"), units("t0")}));
  for (const char* name : {"a", "b", "t0"}) {
    std::int32_t s = db->btOpen(units(name));
    db->keyInsert(s, units(name), 1);
    db->btClose(s);
  }
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(BTrees, BadSelectorsAreRefused) {
  auto db = database::createMemory(engineKind::wide, units("m"));
  std::int32_t closed = db->btCreate(units("t"), 4, 2, false);
  // The copy keeps the tree in use after its first selector is closed, so the loop can test a
  // closed selector while a valid one exists beside it.
  std::int32_t open = db->btCopySelector(closed);
  db->btClose(closed);
  // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int; the
  // literal would have a wider type and the list would no longer have one element type.
  for (std::int32_t s : {-1, 1000, closed, -2147483647 - 1}) {
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"KeyInsert", [&] { db->keyInsert(s, units("k"), 1); }},
        {"KeyDelete", [&] { db->keyDelete(s, units("k"), 1); }},
        {"KeySearch", [&] { db->keySearch(s, units("k"), 0); }},
        {"KeyFirst", [&] { db->keyFirst(s); }},
        {"KeyLast", [&] { db->keyLast(s); }},
        {"KeyNext", [&] { db->keyNext(s); }},
        {"KeyPrev", [&] { db->keyPrev(s); }},
        {"KeyCurrent", [&] { db->keyCurrent(s); }},
        {"BtCopySelector", [&] { db->btCopySelector(s); }},
        {"BtStatistics", [&] { db->btStatistics(s); }},
        {"BtUpdated", [&] { db->btUpdated(s); }},
    };
    for (const auto& [what, use] : uses) EXPECT_EQ(errorOf(use), invalidBTreeSel) << what << " " << s;
  }
  // A refused selector is the caller's error: the database is not marked broken, and the other
  // selector still works.
  EXPECT_FALSE(db->isBroken());
  EXPECT_EQ(db->btStatistics(open).keyCount, 0u);
}

TEST(BTrees, UnusualKeysCutAndOrderAsUnits) {
  // Keys compare as unsigned units after cutting to the key length: an empty key and one that
  // starts with NUL are the same key; a unit above every letter sorts last.
  for (std::uint8_t place : {filePlace, memoryPlace}) {
    scratchFolder folder;
    auto db = make(engineKind::wide, place, folder);
    std::int32_t s = db->btCreate(units("t"), 4, 1, false);
    struct keyCase {
      unitString key;
      std::uint32_t error;
    };
    const keyCase cases[] = {
        {units(""), 0},
        {unitString{0, u'x'}, duplicateKey},
        {unitString{0xFFFF}, 0},
        {units("abcdef"), 0},
        {units("abcdXYZ"), duplicateKey},
        {unitString{u'a', 0xFFFF}, 0},
        {unitString(70000, u'z'), 0},
    };
    // The ref is raised for refused keys too, so a ref is the row's number counted from 1. The
    // empty key has 1, which the search for NUL and "q" below must return.
    std::int32_t r = 0;
    for (const auto& c : cases) EXPECT_EQ(errorOf([&] { db->keyInsert(s, c.key, ++r); }), c.error) << r;
    std::vector<unitString> walked;
    for (auto found = db->keyFirst(s); found; found = db->keyNext(s))
      walked.push_back(db->keyCurrent(s)->first);
    EXPECT_EQ(walked, (std::vector<unitString>{units(""), units("abcd"), unitString{u'a', 0xFFFF},
                                               units("zzzz"), unitString{0xFFFF}}));
    EXPECT_EQ(db->keySearch(s, unitString{0, u'q'}, 0), 1);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(BTrees, RawComparisonAgreesWithDecodedItems) {
  // Items compared as they lie in a block (a word at a time) against the same items decoded, for
  // both unit sizes and slots that end inside and after a word: keys over a small alphabet that
  // includes the highest unit, stored slots with bytes left after their end, refs with signs.
  struct slotCase {
    engineKind kind;
    std::int32_t keyLength;
  };
  const slotCase cases[] = {{engineKind::wide, 3},   {engineKind::wide, 4},    {engineKind::wide, 16},
                            {engineKind::narrow, 7}, {engineKind::narrow, 8},  {engineKind::narrow, 16},
                            {engineKind::wide, 1},   {engineKind::narrow, 255}};
  // The fixed seed gives the same sequence on each run, so a round named in a failure can be
  // repeated.
  std::mt19937 random(11);
  for (const auto& c : cases) {
    // The highest unit shows whether units are compared as unsigned; taken as signed, it would
    // sort before the letters.
    const char16_t top = c.kind == engineKind::wide ? 0xFFFF : 0xFF;
    const char16_t alphabet[] = {u'a', u'b', top, 0};
    // The slot has one unit more than the key length, as in the trees themselves.
    nodeLayout layout = layoutFor(traitsFor(c.kind), filePlace, std::uint32_t(c.keyLength) + 1, 2);
    auto anyKey = [&] {
      // Lengths run from 0 to the key length + 2, so some keys are too long and must be cut. A NUL
      // inside a key is kept rare, about one unit in twenty, or most long keys would end early.
      unitString key(random() % (c.keyLength + 3), u'a');
      for (auto& unit : key) unit = alphabet[random() % (random() % 5 == 0 ? 4 : 3)];
      return key;
    };
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> item(layout.itemSize()), probe(layout.itemSize());
      // The stored slot: a key cut to the slot, then bytes after its end that mean nothing.
      unitString stored = anyKey();
      encodeProbe(std::int32_t(random()), stored, layout, item.data());
      for (std::size_t at = 8 + layout.unitSize * cutKey(stored, layout.keySlot).find(u'\0');
           at < item.size(); ++at)
        if (random() % 3 == 0) item[at] = std::uint8_t(random());
      // Every fourth round looks for the stored key and every third takes the stored ref, so every
      // twelfth does both. Random keys and refs alone would hardly ever reach the equal cases,
      // where the ref decides.
      unitString wanted = round % 4 == 0 ? stored : anyKey();
      std::int32_t ref =
          round % 3 == 0 ? static_cast<std::int32_t>(wordOf(item.data())) : std::int32_t(random());
      encodeProbe(ref, wanted, layout, probe.data());
      // The item is decoded from its final bytes, wrapped in a node with a count of 1, so both
      // comparisons see the same data. The temporary node lives until the end of this statement,
      // long enough for the item to be copied out.
      treeItem decoded = decodeNode(
                             [&] {
                               std::vector<std::uint8_t> node(layout.nodeSize(), 0);
                               putWord(node.data() + 4, 1);
                               std::copy(item.begin(), item.end(), node.begin() + 8);
                               return node;
                             }()
                                 .data(),
                             layout)
                             .items[0];
      for (bool withRefs : {false, true}) {
        int expected = compareItem(decoded, cutKey(wanted, layout.keySlot), ref, withRefs);
        int got = layout.unitSize == 2
                      ? compareRawItems<2>(item.data(), probe.data(), layout.keySlot, withRefs)
                      : compareRawItems<1>(item.data(), probe.data(), layout.keySlot, withRefs);
        // Just the signs are compared, as the two functions may return different magnitudes for
        // the same order.
        ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0))
            << "key length " << c.keyLength << " round " << round << " refs " << withRefs;
      }
    }
  }
}

// The model is a sorted multiset of pairs, ordered by key and then ref, which is the order a walk
// must give when duplicates are allowed.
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
      // Fifty keys with four refs make 200 possible pairs for 600 steps, so repeated keys and
      // deletions that find their pair come up often.
      unitString key = units(std::to_string(random() % 50).c_str());
      std::int32_t r = static_cast<std::int32_t>(random() % 4);
      bool has = model.count({key, r}) > 0;
      bool keyTaken = false;
      // Without duplicates the key alone decides whether an insertion is refused, so the model is
      // searched for the key under any ref.
      for (auto& m : model) keyTaken |= m.first == key;
      if (random() % 3 == 0 && has) {
        db->keyDelete(s, key, r);
        // Erasing through find removes one copy. Erasing by value would remove all equal pairs,
        // while keyDelete takes one, and the model would drift from the tree.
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
    // The loop ends on an empty optional, not on a ref of 0, which is a valid stored ref here.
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
    // The backward walk, reversed, must match the forward one, which checks stepping in both
    // directions across node borders.
    EXPECT_EQ(backwards, walked);
    EXPECT_EQ(db->btStatistics(s).keyCount, model.size());
    for (auto& m : std::vector<std::pair<unitString, std::int32_t>>(model.begin(), model.end()))
      db->keyDelete(s, m.first, m.second);
    EXPECT_EQ(db->btStatistics(s).nodeCount, 0u);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(BTrees, PathsReachTheLevelBound) {
  // A file whose tree is a chain of one-item nodes down the first children, deeper than any tree
  // the operations build in tests: walks, searches and insertions follow it to 63 levels below the
  // root; one level more is refused as corrupt.
  struct depthCase {
    std::uint32_t levels;
    std::uint32_t error;
  };
  const depthCase cases[] = {{40, 0}, {maxTreeLevels, 0}, {maxTreeLevels + 1, invalidRefVal}};
  for (const auto& c : cases) {
    scratchFolder folder;
    std::string path = folder.path("deep");
    auto db = database::createFile(engineKind::wide, path, u"Z:\\deep");
    std::int32_t s = db->btCreate(units("deep"), 4, 1, false);
    const std::uint32_t nodeSize = db->btStatistics(s).nodeSize;
    std::vector<std::uint32_t> nodes(c.levels);
    for (auto& n : nodes) n = db->allocBlock(nodeSize);
    for (std::uint32_t level = 0; level < c.levels; ++level) {
      std::vector<std::uint8_t> node(nodeSize, 0);
      // The chain hangs on the first child; the item's own link stays 0, so nothing lies to the
      // right of any item.
      putWord(node.data(), level + 1 < c.levels ? nodes[level + 1] : 0);
      putWord(node.data() + 4, 1);
      putWord(node.data() + 8, level + 1); // the item's ref; its key "k"
      // One byte is enough for "k": the rest of the zeroed slot supplies the unit's high byte and
      // the end of the key.
      node[16] = 'k';
      db->write(nodes[level], 0, node.data(), nodeSize);
    }
    db->btClose(s);
    db->close();
    auto bytes = readFile(path);
    std::uint32_t descriptor = wordOf(bytes.data() + wordOf(bytes.data() + 156) + 20 + 12);
    putWord(bytes.data() + descriptor + 24, nodes[0]);
    writeFile(path, bytes);
    db = database::openFile(engineKind::wide, path, u"Z:\\deep", database::openMode::normal);
    s = db->btOpen(units("deep"));
    std::vector<std::int32_t> walked;
    // The first pair lies in the deepest node, so keyFirst has to go down the whole chain and a
    // chain one level too long fails at once.
    std::uint32_t error = errorOf([&] {
      for (auto r = db->keyFirst(s); r; r = db->keyNext(s)) walked.push_back(*r);
    });
    EXPECT_EQ(error, c.error) << c.levels;
    EXPECT_EQ(errorOf([&] { db->keySearch(s, units("a"), 0); }), c.error) << c.levels;
    EXPECT_EQ(errorOf([&] { db->btStatistics(s); }), c.error) << c.levels;
    if (c.error) {
      EXPECT_EQ(errorOf([&] { db->keyInsert(s, units("a"), 99); }), c.error) << c.levels;
      continue;
    }
    ASSERT_EQ(walked.size(), c.levels);
    EXPECT_EQ(db->btStatistics(s).depth, c.levels);
    // A first child comes before its parent's item, so the walk climbs: with 40 levels it gives
    // 40, 39 and so on down to 1 in the root.
    EXPECT_EQ(walked.front(), std::int32_t(c.levels));
    EXPECT_EQ(walked.back(), 1);
    // "a" sorts before "k" and goes to the deepest node, which has room for a second item. The
    // next two checks find it there, just before the old first pair.
    db->keyInsert(s, units("a"), 99);
    EXPECT_EQ(db->keyFirst(s), 99);
    EXPECT_EQ(db->keyNext(s), std::int32_t(c.levels));
  }
}

TEST(BTrees, TreesSurviveReopening) {
  scratchFolder folder;
  auto db = database::createFile(engineKind::narrow, folder.path("t"), u"Z:\\t");
  std::int32_t s = db->btCreate(units("names"), 10, 2, false);
  // Refs start at 1 because a search takes 0 as any ref; "k42" therefore has 43. The keys fit the
  // length of 10, so none are cut into duplicates.
  for (int i = 0; i < 100; ++i) db->keyInsert(s, units(("k" + std::to_string(i)).c_str()), i + 1);
  db->close();
  db = database::openFile(engineKind::narrow, folder.path("t"), u"Z:\\t", database::openMode::normal);
  // Selectors belong to the database object that made them, so the reopened one needs its own.
  std::int32_t again = db->btOpen(units("names"));
  EXPECT_EQ(db->btStatistics(again).keyCount, 100u);
  EXPECT_EQ(db->keySearch(again, units("k42"), 0), 43);
  EXPECT_EQ(db->treeNames(), std::vector<unitString>{units("names")});
  EXPECT_EQ(db->checkConsistency(), "");
}

} // namespace
} // namespace cvx::chain::test
