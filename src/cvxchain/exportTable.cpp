// The sorted table of every export of the library (see exportTable.h).
#include "cvxchain/exportTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvx::chain {
namespace {

// Gathers the four export groups into one vector sorted by strcmp on the decorated name, and
// serves it whole or by binary search. The function-local static is built on first use and not
// changed afterwards, so the data pointer handed out stays valid between calls.
const std::vector<ChainExport>& sortedExports() {
  static const std::vector<ChainExport> all = [] {
    std::vector<ChainExport> entries;
    for (auto group : {exports::lifecycleExports(), exports::chainTermExports(), exports::treeExports(),
                       exports::solutionExports()})
      entries.insert(entries.end(), group.entries, group.entries + group.count);
    std::sort(entries.begin(), entries.end(), [](const ChainExport& a, const ChainExport& b) {
      return std::strcmp(a.decoratedName, b.decoratedName) < 0;
    });
    return entries;
  }();
  return all;
}

} // namespace

const ChainExport* chainExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(sortedExports().size());
  return sortedExports().data();
}

const void* findChainExport(std::string_view decoratedName) {
  const auto& entries = sortedExports();
  // This comparison must order names as the sort did, byte by byte, or the search misses entries.
  auto it = std::lower_bound(
      entries.begin(), entries.end(), decoratedName,
      [](const ChainExport& e, std::string_view name) { return std::string_view(e.decoratedName) < name; });
  // lower_bound may stop at a greater name, hence the equality test.
  if (it != entries.end() && it->decoratedName == decoratedName) return it->address;
  return nullptr;
}

} // namespace cvx::chain
