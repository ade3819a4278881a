// A seeded sequence of changes in transactions: insertions at the front, back and after a term,
// replacements, deletions, chain deletions, and tree insertions and deletions. The same seed gives
// the same changes and refs in either place, so a memory database replays what a file database
// did and tells what each commit must hold.
#pragma once

#include "cvxchain/core/database.h"

#include <functional>

namespace cvx::chain::test {

// Runs `commits` transactions on `db`; after each one `committed(n)` is called with its number
// (from 1). `shared` brackets transactions with begin/end, otherwise each ends with a flush.
void runWorkload(database& db, std::uint32_t seed, int commits, bool shared,
                 const std::function<void(int)>& committed);

} // namespace cvx::chain::test
