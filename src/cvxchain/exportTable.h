// The library's exports by decorated name, for the program loader: both engines' functions
// ("?CVX_DB_...@chainDB@@" and "?CVX_DB8_...@chainDB8@@", stdcall, texts "unsigned short" arrays,
// the database argument a "chainDB::FILEDESCR**" or the 8-bit engine's number).
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::chain {

struct ChainExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const ChainExport* chainExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findChainExport(std::string_view decoratedName);

namespace exports {
// The parts of the table, one per group of exports.
struct exportGroup {
  const ChainExport* entries;
  std::uint32_t count;
};
exportGroup lifecycleExports();
exportGroup chainTermExports();
exportGroup treeExports();
exportGroup solutionExports();
} // namespace exports

} // namespace cvx::chain
