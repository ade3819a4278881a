// Random operations on both engines and places against a plain model: chains (front, back, after,
// replace, delete), trees with and without duplicates through selectors, garbage collection,
// Copy to the other place, Load, and reopening. After every step the checker passes and the
// database holds what the model holds.
#include "chainTestSupport.h"
#include "snapshot.h"

#include <random>

namespace cvx::chain::test {
namespace {

// Applies the same pseudo-random changes to a database and to plain containers, so that both can
// be compared at any point. One step changes both sides, and a term is known on both by the ref
// the database returned for it. The test loop runs the consistency checker after each step and
// compares full snapshots every 50 steps, after each copy and load, and at the end. Model and
// generator outlive the reopenings, so the sequence of changes runs on while the database object
// is replaced.
struct model {
  std::map<unitString, std::vector<std::pair<ref, binary>>> chains;
  std::map<unitString, std::multiset<std::pair<unitString, std::int32_t>>> trees;
  std::map<unitString, bool> duplicates;

  snapshot asSnapshot() const {
    snapshot s;
    // step creates a model entry for a chain as soon as its name is drawn, even when nothing is
    // inserted, so entries without terms are dropped before the comparison. Trees stay in even
    // when empty.
    for (auto& [name, terms] : chains)
      if (!terms.empty()) s.chains[name] = terms;
    // The multiset runs by key and then by ref, and the vectors compare in order, so the database
    // must give equal keys by rising ref too.
    for (auto& [name, items] : trees) s.trees[name].assign(items.begin(), items.end());
    return s;
  }
};

unitString cut(const unitString& key, std::size_t length) {
  return key.substr(0, std::min(key.size(), length));
}

void step(database& db, model& m, std::mt19937& random) {
  unitString chain = units(("c" + std::to_string(random() % 4)).c_str());
  auto& terms = m.chains[chain];
  binary term(random() % 2000, std::uint8_t(random()));
  switch (random() % 12) {
  case 0:
    terms.insert(terms.begin(), {db.chainInsertFront(chain, term), term});
    break;
  case 1:
  case 2:
    terms.push_back({db.chainInsertBack(chain, term), term});
    break;
  case 3:
    if (!terms.empty()) {
      std::size_t at = random() % terms.size();
      ref r = db.chainInsertAfter(chain, terms[at].first, term);
      // The new term goes directly behind the one it follows: with at = 0 in a chain of one term
      // it lands at index 1.
      terms.insert(terms.begin() + at + 1, {r, term});
    }
    break;
  case 4:
    if (!terms.empty()) {
      std::size_t at = random() % terms.size();
      db.termReplace(terms[at].first, term);
      terms[at].second = term;
    }
    break;
  case 5:
  case 6:
    if (!terms.empty()) {
      std::size_t at = random() % terms.size();
      db.termDelete(chain, terms[at].first);
      terms.erase(terms.begin() + at);
    }
    break;
  case 7:
    if (random() % 5 == 0) {
      EXPECT_EQ(db.chainDelete(chain), !terms.empty());
      terms.clear();
    }
    break;
  case 8:
  case 9: {
    unitString tree = units(random() % 2 ? "dup" : "uniq");
    if (!m.trees.count(tree)) {
      bool dup = tree == units("dup");
      db.btClose(db.btCreate(tree, 5, 1 + random() % 3, dup));
      m.trees[tree];
      m.duplicates[tree] = dup;
    }
    std::int32_t s = db.btOpen(tree);
    unitString key = units(std::to_string(random() % 3000).c_str());
    std::int32_t r = static_cast<std::int32_t>(random() % 3);
    auto& items = m.trees[tree];
    auto item = std::make_pair(cut(key, 5), r);
    bool keyTaken = false;
    // The ref plays no part here: with ("17", 0) in the tree without duplicates, inserting ("17",
    // 2) is refused as well.
    for (auto& i : items) keyTaken |= i.first == item.first;
    if (random() % 3 == 0 && items.count(item)) {
      db.keyDelete(s, key, r);
      // Erases by iterator, because a tree with duplicates can hold the same pair twice and one
      // keyDelete takes out one of them; erasing by value would drop both.
      items.erase(items.find(item));
    } else if (!m.duplicates[tree] && keyTaken) {
      EXPECT_EQ(errorOf([&] { db.keyInsert(s, key, r); }), duplicateKey);
    } else {
      db.keyInsert(s, key, r);
      items.insert(item);
    }
    db.btClose(s);
    break;
  }
  case 10:
    db.garbageCollect();
    break;
  default:
    if (random() % 3 == 0) db.reuseRefs(random() % 2);
    break;
  }
}

TEST(Model, RandomOperationsInEveryEngineAndPlace) {
  const int steps = sizeof(void*) == 4 ? 250 : 700;
  for (frontEnd* engine : {&wideEngine(), &narrowEngine()}) {
    for (std::uint8_t place : {std::uint8_t(1), std::uint8_t(2)}) {
      scratchFolder folder;
      std::u16string name = place == 2 ? folder.name("model") : u"model";
      auto db = engine->create(name, place);
      model m;
      // The seeds are 10 and 11 for place 1 and 20 and 21 for place 2, the odd ones for the wide
      // engine, so each failure can be repeated.
      std::mt19937 random(place * 10 + (engine == &wideEngine()));
      for (int i = 0; i < steps; ++i) {
        step(*db, m, random);
        ASSERT_EQ(db->checkConsistency(), "") << "step " << i;
        if (i % 50 == 0) {
          ASSERT_TRUE(takeSnapshot(*db) == m.asSnapshot()) << "step " << i;
        }
        // True at steps 149, 299, 449 and 599 of 700, but only at 149 of 250.
        if (i % 150 == 149) {
          // A copy into the other place, and back through Load or a reopening, holds the same.
          std::u16string copyName = place == 2 ? u"modelcopy" : folder.name("modelcopy");
          engine->copy(*db, copyName, place == 2 ? 1 : 2);
          auto copy = engine->open(copyName, place == 2 ? 1 : 2, database::openMode::normal);
          EXPECT_EQ(copy->checkConsistency(), "");
          EXPECT_TRUE(takeSnapshot(*copy) == m.asSnapshot());
          engine->close(std::move(copy));
          engine->remove(copyName, place == 2 ? 1 : 2);
          engine->close(std::move(db));
          if (place == 2) {
            engine->load(name, u"loaded");
            auto loaded = engine->open(u"loaded", 1, database::openMode::normal);
            EXPECT_TRUE(takeSnapshot(*loaded) == m.asSnapshot());
            engine->close(std::move(loaded));
            engine->remove(u"loaded", 1);
          }
          db = engine->open(name, place, database::openMode::normal);
        }
      }
      EXPECT_TRUE(takeSnapshot(*db) == m.asSnapshot());
      engine->close(std::move(db));
      // A memory database outlives its closing, as the reopening above relies on, so its name is
      // removed before the next engine creates it.
      if (place == 1) engine->remove(name, 1);
    }
  }
}

} // namespace
} // namespace cvx::chain::test
