// Snapshots of a database's chains and trees.
#include "snapshot.h"

namespace cvx::chain::test {

// Walks the chains and trees by the names the database reports and copies out refs, terms and
// items in its own order; a name without content still gets an empty entry.
snapshot takeSnapshot(database& db) {
  snapshot s;
  for (const unitString& name : db.chainNames()) {
    auto& terms = s.chains[name];
    for (auto r = db.chainFirst(name); r; r = db.chainNext(*r)) terms.emplace_back(*r, db.refTerm(*r));
  }
  for (const unitString& name : db.treeNames()) {
    std::int32_t selector = db.btOpen(name);
    auto& items = s.trees[name];
    for (auto r = db.keyFirst(selector); r; r = db.keyNext(selector))
      items.push_back(*db.keyCurrent(selector));
    db.btClose(selector);
  }
  return s;
}

} // namespace cvx::chain::test
