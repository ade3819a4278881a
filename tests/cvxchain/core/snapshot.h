// What a database holds, as plain values: every chain's terms in order and every tree's items.
// Tests compare snapshots with models and with states they committed earlier.
#pragma once

#include "cvxchain/core/database.h"

#include <map>
#include <vector>

namespace cvx::chain::test {

struct snapshot {
  std::map<unitString, std::vector<std::pair<ref, binary>>> chains;
  std::map<unitString, std::vector<std::pair<unitString, std::int32_t>>> trees;
  friend bool operator==(const snapshot&, const snapshot&) = default;
};

snapshot takeSnapshot(database& db);

} // namespace cvx::chain::test
