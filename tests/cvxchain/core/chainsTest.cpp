// Chains, terms and refs in both places and both engines: the sequence of refs given out (with the
// change to paged refs), links of the three insertions, deletion, replacement, reuse of refs and
// the text form of refs.
#include "chainTestSupport.h"
#include "snapshot.h"

#include <functional>
#include <map>
#include <random>
#include <set>

namespace cvx::chain::test {
namespace {

struct placeCase {
  engineKind kind;
  std::uint8_t place;
};
const placeCase everyPlace[] = {
    {engineKind::wide, filePlace},
    {engineKind::wide, memoryPlace},
    {engineKind::narrow, filePlace},
    {engineKind::narrow, memoryPlace},
};

std::unique_ptr<database> make(const placeCase& c, const scratchFolder& folder) {
  if (c.place == memoryPlace) return database::createMemory(c.kind, units("m"));
  return database::createFile(c.kind, folder.path("c"), u"Z:\\c");
}

TEST(Chains, RefsAreGivenOutInOrderAndSurvivePaging) {
  for (const auto& c : everyPlace) {
    scratchFolder folder;
    auto db = make(c, folder);
    std::vector<ref> refs;
    for (int i = 0; i < 1030; ++i)
      refs.push_back(db->chainInsertBack(units("n"), bytesOf(std::to_string(i))));
    EXPECT_EQ(refs[0], 0x10000u);
    EXPECT_EQ(refs[1022], 0x3FF0000u);
    EXPECT_EQ(refs[1023], 0x1u); // the change to paged refs: slot 0 of page 1
    EXPECT_EQ(refs[1024], 0x10001u);
    for (int i = 0; i < 1030; i += 97) EXPECT_EQ(db->refTerm(refs[i]), bytesOf(std::to_string(i)));
    EXPECT_EQ(db->checkConsistency(), "");
    if (c.place == filePlace) {
      db->close();
      db = database::openFile(c.kind, folder.path("c"), u"Z:\\c", database::openMode::normal);
      EXPECT_EQ(db->refTerm(refs[1029]), bytesOf("1029"));
      EXPECT_EQ(db->refTerm(refs[5]), bytesOf("5"));
      EXPECT_EQ(db->checkConsistency(), "");
    }
  }
}

TEST(Chains, InsertionsLinkAndDeletionsUnlink) {
  for (const auto& c : everyPlace) {
    scratchFolder folder;
    auto db = make(c, folder);
    ref b = db->chainInsertFront(units("k"), bytesOf("b"));
    EXPECT_EQ(db->chainFirst(units("k")), b);
    EXPECT_EQ(db->chainLast(units("k")), b);
    ref a = db->chainInsertFront(units("k"), bytesOf("a"));
    ref d = db->chainInsertBack(units("k"), bytesOf("d"));
    ref cRef = db->chainInsertAfter(units("k"), b, bytesOf("c"));
    ref e = db->chainInsertAfter(units("k"), d, bytesOf("e")); // after the last: becomes the last
    std::vector<ref> order;
    for (auto r = db->chainFirst(units("k")); r; r = db->chainNext(*r)) order.push_back(*r);
    EXPECT_EQ(order, (std::vector<ref>{a, b, cRef, d, e}));
    std::vector<ref> backwards;
    for (auto r = db->chainLast(units("k")); r; r = db->chainPrev(*r)) backwards.push_back(*r);
    EXPECT_EQ(backwards, (std::vector<ref>{e, d, cRef, b, a}));
    db->termDelete(units("k"), cRef);
    EXPECT_EQ(db->chainNext(b), d);
    EXPECT_EQ(db->chainPrev(d), b);
    EXPECT_EQ(errorOf([&] { db->termDelete(units("nochain"), a); }), absentChain);
    EXPECT_EQ(errorOf([&] { db->termDelete(units("k"), 0x3FF0000); }), invalidRefVal);
    EXPECT_EQ(db->checkConsistency(), "");
    EXPECT_TRUE(db->chainDelete(units("k")));
    EXPECT_FALSE(db->chainFirst(units("k")));
    EXPECT_FALSE(db->chainDelete(units("k")));
    EXPECT_TRUE(db->chainNames().empty());
    EXPECT_EQ(db->statistics().termCount, 0u);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(Chains, TermDeleteRefusesTermsOfAnotherChain) {
  scratchFolder folder;
  auto db = database::createFile(engineKind::wide, folder.path("x"), u"Z:\\x");
  ref one = db->chainInsertBack(units("one"), bytesOf("1"));
  db->chainInsertBack(units("two"), bytesOf("2"));
  EXPECT_EQ(errorOf([&] { db->termDelete(units("two"), one); }), wrongChainToDeleteTerm);
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(Chains, ReplaceKeepsOrMovesTheBlock) {
  for (const auto& c : everyPlace) {
    scratchFolder folder;
    auto db = make(c, folder);
    ref r = db->chainInsertBack(units("k"), bytesOf("abc"));
    ref next = db->chainInsertBack(units("k"), bytesOf("zz"));
    std::uint32_t before = db->refPosition(r, true);
    db->termReplace(r, bytesOf("xyz"));
    EXPECT_EQ(db->refPosition(r, true), before);
    db->termReplace(r, bytesOf("a much longer term than before"));
    EXPECT_EQ(db->refTerm(r), bytesOf("a much longer term than before"));
    EXPECT_EQ(db->chainNext(r), next);
    EXPECT_EQ(db->chainPrev(next), r);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(Chains, DeletedRefsAreRefusedWithAndWithoutReuse) {
  for (bool reuse : {true, false}) {
    for (const auto& c : everyPlace) {
      scratchFolder folder;
      auto db = make(c, folder);
      db->reuseRefs(reuse);
      ref kept = db->chainInsertBack(units("k"), bytesOf("kept"));
      ref gone = db->chainInsertBack(units("k"), bytesOf("gone"));
      ref alsoGone = db->chainInsertBack(units("k"), bytesOf("also"));
      db->termDelete(units("k"), gone);
      db->termDelete(units("k"), alsoGone);
      // With reuse the slot of `alsoGone` holds the ref of `gone` (the released-ref chain).
      EXPECT_EQ(errorOf([&] { db->refTerm(alsoGone); }), invalidRefVal) << reuse;
      EXPECT_EQ(errorOf([&] { db->refTerm(gone); }), invalidRefVal) << reuse;
      EXPECT_EQ(errorOf([&] { db->termReplace(alsoGone, bytesOf("x")); }), invalidRefVal) << reuse;
      ref fresh = db->chainInsertBack(units("k"), bytesOf("fresh"));
      EXPECT_EQ(fresh == alsoGone, reuse);
      EXPECT_EQ(db->refTerm(kept), bytesOf("kept"));
      EXPECT_EQ(db->refTerm(fresh), bytesOf("fresh"));
      EXPECT_EQ(db->checkConsistency(), "");
    }
  }
}

TEST(Chains, ReleasedRefsNeverReachWhereTheirLinksPoint) {
  // The slot of a released ref holds the next released ref, and the file is large enough for that
  // value, read as a position, to land inside a term holding a well-formed forged term head. Reading,
  // replacing or walking from the released ref must refuse it and leave the forged bytes alone:
  // with reuse on, with reuse switched off after the deletions (the chain stays), and after a reopen.
  struct releaseCase {
    engineKind kind;
    bool reuseOffAfterwards;
    bool reopen;
  };
  const releaseCase cases[] = {
      {engineKind::wide, false, false}, {engineKind::wide, true, false},    {engineKind::wide, false, true},
      {engineKind::wide, true, true},   {engineKind::narrow, false, false}, {engineKind::narrow, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "narrow " << (c.kind == engineKind::narrow) << " reuse off "
                                    << c.reuseOffAfterwards << " reopen " << c.reopen);
    scratchFolder folder;
    auto db = database::createFile(c.kind, folder.path("f"), u"Z:\\f");
    binary big(200000, 'b');
    ref bigRef = db->chainInsertBack(units("k"), big);
    ref gone = db->chainInsertBack(units("k"), bytesOf("gone"));
    ref alsoGone = db->chainInsertBack(units("k"), bytesOf("also"));
    ASSERT_EQ(gone, 0x20000u);
    // A forged term {16, 0, 0, "EVIL"} where the ref value 0x20000 points when taken as a position.
    std::uint32_t dataStart = db->refPosition(bigRef, true) + 12;
    ASSERT_LT(dataStart, gone);
    const std::uint8_t forged[] = {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'V', 'I', 'L'};
    std::copy(std::begin(forged), std::end(forged), big.begin() + (gone - dataStart));
    db->termReplace(bigRef, big);
    db->termDelete(units("k"), gone);
    db->termDelete(units("k"), alsoGone); // its slot now holds 0x20000
    if (c.reuseOffAfterwards) db->reuseRefs(false);
    if (c.reopen) {
      db->close();
      db = database::openFile(c.kind, folder.path("f"), u"Z:\\f", database::openMode::normal);
    }
    EXPECT_EQ(errorOf([&] { db->refTerm(alsoGone); }), invalidRefVal);
    EXPECT_EQ(errorOf([&] { db->chainNext(alsoGone); }), invalidRefVal);
    EXPECT_EQ(errorOf([&] { db->termReplace(alsoGone, bytesOf("over")); }), invalidRefVal);
    EXPECT_EQ(errorOf([&] { db->chainInsertAfter(units("k"), alsoGone, bytesOf("x")); }), invalidRefVal);
    EXPECT_EQ(db->refTerm(bigRef), big);
    // The released refs are still given out again, most recent first.
    EXPECT_EQ(db->chainInsertBack(units("k"), bytesOf("again")), alsoGone);
    EXPECT_EQ(db->refTerm(alsoGone), bytesOf("again"));
    EXPECT_EQ(errorOf([&] { db->refTerm(gone); }), invalidRefVal);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(Chains, RefsThatNameNoTermAreRefusedWithoutChange) {
  // Unpaged and paged: 0, a slot above 1023, all bits set, a page past the last, and the slot after
  // the last one given out. Every operation that takes a ref refuses each with 1319 and changes nothing.
  for (int terms : {3, 1030}) {
    scratchFolder folder;
    auto db = database::createFile(engineKind::wide, folder.path("r"), u"Z:\\r");
    std::vector<ref> refs;
    for (int i = 0; i < terms; ++i)
      refs.push_back(db->chainInsertBack(units("k"), bytesOf(std::to_string(i))));
    snapshot before = takeSnapshot(*db);
    const ref bad[] = {0, 0x4000000, 0xFFFFFFFF, (refs.back() & 0xFFFF) + 1, refs.back() + 0x10000};
    for (ref r : bad) {
      const std::pair<const char*, std::function<void()>> uses[] = {
          {"RefTerm", [&] { db->refTerm(r); }},
          {"ChainNext", [&] { db->chainNext(r); }},
          {"ChainPrev", [&] { db->chainPrev(r); }},
          {"TermReplace", [&] { db->termReplace(r, bytesOf("x")); }},
          {"TermDelete", [&] { db->termDelete(units("k"), r); }},
          {"ChainInsertAfter", [&] { db->chainInsertAfter(units("k"), r, bytesOf("x")); }},
      };
      for (const auto& [what, use] : uses)
        EXPECT_EQ(errorOf(use), invalidRefVal) << what << " " << std::hex << r << " of " << std::dec << terms;
    }
    EXPECT_FALSE(db->isBroken());
    EXPECT_TRUE(takeSnapshot(*db) == before);
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(Chains, EmptiedChainEntriesAreTakenAgain) {
  // Chains 0..2; 1 and then 0 emptied. Entry 0 never goes on the free list, so the next two chains
  // take entry 1 and a new entry 3 (the table holds four).
  scratchFolder folder;
  auto db = database::createFile(engineKind::wide, folder.path("e"), u"Z:\\e");
  std::vector<ref> refs;
  for (const char* name : {"c0", "c1", "c2"}) refs.push_back(db->chainInsertBack(units(name), bytesOf(name)));
  db->termDelete(units("c1"), refs[1]);
  db->termDelete(units("c0"), refs[0]);
  for (const char* name : {"n1", "n3"}) db->chainInsertBack(units(name), bytesOf(name));
  db->flush();
  EXPECT_EQ(db->readWord(db->stored().chainTablePos, 8), 4u);
  EXPECT_EQ(db->chainNames(), (std::vector<unitString>{units("c2"), units("n1"), units("n3")}));
  for (const char* name : {"c2", "n1", "n3"})
    EXPECT_EQ(db->refTerm(*db->chainFirst(units(name))), bytesOf(name));
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(Chains, ABadLinkIsRefusedBeforeAnyChange) {
  // The middle term of a chain of three gets a next link that names no term: inserting after it and
  // deleting it raise 1319 and leave the database as it was, still open to changes.
  scratchFolder folder;
  auto db = database::createFile(engineKind::wide, folder.path("l"), u"Z:\\l");
  std::vector<ref> refs;
  for (const char* t : {"a", "b", "c"}) refs.push_back(db->chainInsertBack(units("k"), bytesOf(t)));
  db->writeWord(db->refPosition(refs[1], true), 8, 0x3FF0000);
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"ChainInsertAfter", [&] { db->chainInsertAfter(units("k"), refs[1], bytesOf("x")); }},
      {"TermDelete", [&] { db->termDelete(units("k"), refs[1]); }},
  };
  for (const auto& [what, use] : uses) {
    const std::uint32_t used = db->stored().usedBytes, terms = db->stored().termCount;
    EXPECT_EQ(errorOf(use), invalidRefVal) << what;
    EXPECT_FALSE(db->isBroken()) << what;
    EXPECT_EQ(db->stored().usedBytes, used) << what;
    EXPECT_EQ(db->stored().termCount, terms) << what;
    EXPECT_EQ(db->chainNext(refs[0]), refs[1]) << what;
  }
  db->chainInsertBack(units("other"), bytesOf("still open"));
  EXPECT_EQ(db->refTerm(*db->chainFirst(units("other"))), bytesOf("still open"));
}

TEST(Chains, UnusualNamesAreNamesLikeOthers) {
  for (const auto& c : everyPlace) {
    // The highest unit of the engine: names of the 8-bit engine are bytes.
    const char16_t top = c.kind == engineKind::wide ? 0xFFFF : 0xFF;
    const unitString names[] = {units(""), unitString(5000, u'n'), unitString{top, u'a'}, units("a")};
    scratchFolder folder;
    auto db = make(c, folder);
    for (const auto& name : names) db->chainInsertBack(name, bytesOf("t"));
    EXPECT_EQ(db->chainNames().size(), std::size(names));
    for (const auto& name : names) {
      EXPECT_TRUE(db->chainFirst(name));
      EXPECT_TRUE(db->chainDelete(name));
    }
    EXPECT_TRUE(db->chainNames().empty());
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

TEST(Chains, ReleasedRefsStayRefusedWhileOthersAreReused) {
  // Deletions and reuses interleaved, unpaged and paged: after each step every deleted ref is
  // refused and every live one reads its own term.
  for (int terms : {60, 1100}) {
    for (const auto& c : {everyPlace[0], everyPlace[1]}) {
      scratchFolder folder;
      auto db = make(c, folder);
      std::map<ref, binary> live;
      std::set<ref> deleted;
      for (int i = 0; i < terms; ++i) {
        binary term = bytesOf(std::to_string(i));
        live[db->chainInsertBack(units("k"), term)] = term;
      }
      std::mt19937 random(static_cast<std::uint32_t>(terms));
      auto check = [&](int step) {
        for (ref r : deleted) ASSERT_EQ(errorOf([&] { db->refTerm(r); }), invalidRefVal) << step;
        for (auto& [r, term] : live) ASSERT_EQ(db->refTerm(r), term) << step;
      };
      for (int step = 0; step < 60; ++step) {
        if (step % 3 == 2) {
          binary term = bytesOf("new " + std::to_string(step));
          ref r = db->chainInsertFront(units("k"), term);
          EXPECT_EQ(deleted.erase(r), 1u) << "a released ref is given out again";
          live[r] = term;
        } else {
          auto victim = std::next(live.begin(), static_cast<long>(random() % live.size()));
          db->termDelete(units("k"), victim->first);
          deleted.insert(victim->first);
          live.erase(victim);
        }
        if (step % 10 == 9 || terms < 100) check(step);
      }
      EXPECT_EQ(db->checkConsistency(), "");
    }
  }
}

TEST(Chains, RefText) {
  struct textCase {
    const char16_t* text;
    std::optional<std::uint32_t> value;
    std::uint32_t error;
  };
  const textCase cases[] = {
      {u"~10000", 0x10000, 0},
      {u"~1000a", 0x1000A, 0},
      {u"~0", 0, 0},
      {u"~", 0, 0},
      {u"~3FFFFFE", 0x3FFFFFE, 0},
      {u"~3FFFFFF", std::nullopt, 0},
      {u"~FFFFFFFF", std::nullopt, invalidRefVal},
      {u"~7FFFFFFF", std::nullopt, 0},
      {u"~80000000", std::nullopt, invalidRefVal},
      {u"10000", std::nullopt, 0},
      {u"~12g", std::nullopt, 0},
      {u"", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::optional<std::uint32_t> got;
    std::uint32_t error = errorOf([&] { got = textToRef(c.text); });
    EXPECT_EQ(error, c.error);
    if (!c.error) {
      EXPECT_EQ(got, c.value);
    }
  }
  EXPECT_EQ(refToText(0x10000), u"~10000");
  EXPECT_EQ(refToText(0), u"~0");
  EXPECT_EQ(refToText(0x3FF000A), u"~3FF000A");
}

TEST(NamePool, RemovalRebuildsInBisectionOrder) {
  namePool pool(2);
  byteImage image = namePool::make(64);
  std::uint32_t value = 0;
  for (const char* n : {"m", "c", "x", "a"}) pool.insert(image, units(n), ++value);
  pool.remove(image, units("x"));
  // The root is c, with a to its left and m to its right.
  std::uint32_t root = wordAt(image, 12);
  EXPECT_EQ(wordAt(image, root + 8), 2u);
  EXPECT_EQ(wordAt(image, wordAt(image, root) + 8), 4u);
  EXPECT_EQ(wordAt(image, wordAt(image, root + 4) + 8), 1u);
  for (const char* n : {"a", "c", "m"}) EXPECT_TRUE(pool.find(image, units(n)));
  EXPECT_FALSE(pool.find(image, units("x")));
  byteImage same = image;
  pool.remove(image, units("q"));
  EXPECT_EQ(image, same);
}

TEST(NamePool, OutOfOrderPoolsAreRebuiltWhenLoaded) {
  // A pool stored under another order: "b" at the root, "c" to its right renamed. Renamed "a" it is
  // missed until rebuilt; renamed "b" it repeats the root's name, and the rebuilt pool keeps one.
  struct renameCase {
    char renamed;
    std::vector<unitString> names;
  };
  const renameCase cases[] = {{'a', {units("a"), units("b")}}, {'b', {units("b")}}};
  for (const auto& c : cases) {
    namePool pool(2);
    byteImage image = namePool::make(64);
    pool.insert(image, units("b"), 1);
    pool.insert(image, units("c"), 2);
    std::uint32_t root = wordAt(image, 12);
    std::uint32_t right = wordAt(image, root + 4);
    image[right + 12] = static_cast<std::uint8_t>(c.renamed);
    pool.reorder(image);
    std::vector<unitString> names;
    pool.walk(image, [&](const unitString& n, std::uint32_t v) {
      names.push_back(n);
      EXPECT_EQ(pool.find(image, n), v) << c.renamed;
    });
    EXPECT_EQ(names, c.names) << c.renamed;
  }
  EXPECT_EQ(namePool(2).find(namePool::make(64), units("a")), std::nullopt);
}

TEST(NamePool, NamesOrderByLowerCaseThenLengthThenUnits) {
  // Names that differ only in case are different names; the pool's walk gives the stored order.
  const std::vector<unitString> order = {units(""),  units("A"), units("a"), units("AB"), units("ab"),
                                         units("b"), units("z"), u"\u00C9",  u"\u00E9"};
  for (const auto& c : everyPlace) {
    scratchFolder folder;
    auto db = make(c, folder);
    for (std::size_t i = order.size(); i-- > 0;)
      db->chainInsertBack(order[(i * 7) % order.size()], bytesOf("t"));
    EXPECT_EQ(db->chainNames(), order);
    for (const auto& name : order) EXPECT_EQ(db->refTerm(*db->chainFirst(name)), bytesOf("t"));
    EXPECT_EQ(db->checkConsistency(), "");
  }
}

} // namespace
} // namespace cvx::chain::test
