// The seeded workload of the crash harness and the model tests.
#include "workload.h"

#include <random>
#include <string>

namespace cvx::chain::test {

namespace {

// Changes a database in numbered commits, with each choice drawn from one generator seeded by the
// caller. runWorkload opens the tree, has oneChange make one to six changes through that selector,
// closes it and only then commits and reports the number. An added or skipped draw shifts all
// later choices, so replays must use the same code.
unitString unitsOf(const std::string& s) {
  return unitString(s.begin(), s.end());
}

void oneChange(database& db, std::mt19937& random, std::int32_t selector) {
  unitString chain = unitsOf("c" + std::to_string(random() % 3));
  binary term(1 + random() % (random() % 8 == 0 ? 3000 : 60), static_cast<std::uint8_t>(random()));
  switch (random() % 9) {
  case 0:
    db.chainInsertFront(chain, term);
    break;
  case 1:
  case 2: {
    ref r = db.chainInsertBack(chain, term);
    unitString key = unitsOf(std::to_string(random() % 400));
    // The tree is created without duplicates, so a key already taken is left alone instead of
    // raising an error.
    if (!db.keySearch(selector, key, 0)) db.keyInsert(selector, key, static_cast<std::int32_t>(r));
    break;
  }
  case 3:
    if (auto first = db.chainFirst(chain)) db.chainInsertAfter(chain, *first, term);
    break;
  case 4:
    if (auto last = db.chainLast(chain)) db.termReplace(*last, term);
    break;
  case 5:
  case 6:
    if (auto first = db.chainFirst(chain)) db.termDelete(chain, *first);
    break;
  case 7:
    if (auto r = db.keyFirst(selector)) {
      // The item is fetched first because keyDelete needs both the key and the ref.
      auto item = db.keyCurrent(selector);
      db.keyDelete(selector, item->first, item->second);
    }
    break;
  default:
    if (random() % 4 == 0) db.chainDelete(chain);
    break;
  }
}

} // namespace

void runWorkload(database& db, std::uint32_t seed, int commits, bool shared,
                 const std::function<void(int)>& committed) {
  std::mt19937 random(seed);
  for (int n = 1; n <= commits; ++n) {
    if (shared) db.beginTransaction(2);
    // The first commit creates the tree and later ones find it.
    std::int32_t selector =
        db.treeNames().empty() ? db.btCreate(unitsOf("keys"), 6, 2, false) : db.btOpen(unitsOf("keys"));
    int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) oneChange(db, random, selector);
    db.btClose(selector);
    if (shared)
      db.endTransaction();
    else
      db.flush();
    committed(n);
  }
}

} // namespace cvx::chain::test
