// Reading a clause ahead: prefetches of the cache lines from the clause's information object to
// its node.
#include "cvxc/eTree/eClauseReadAhead.h"

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::eTree {
namespace {
constexpr std::uintptr_t cacheLine = 64;
} // namespace

void readAheadClause(const eClause* clause) {
  if (!clause) return;
  const auto node = reinterpret_cast<std::uintptr_t>(clause);
  const auto end = node + sizeof(eClause);
  auto from = reinterpret_cast<std::uintptr_t>(clause->info);
  // An information object made after the node, or far from it, says nothing of the clause's
  // span: then the node alone is asked for.
  if (from > node || end - from > clauseReadAheadLimit) from = node;
  // Four lines a step: a clause spans a few hundred lines, and the loop's own count and test
  // would otherwise cost as much as the prefetches. Asking for up to three lines past the end is
  // harmless (a prefetch never faults).
  for (std::uintptr_t line = from & ~(cacheLine - 1); line < end; line += 4 * cacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
    __builtin_prefetch(reinterpret_cast<const void*>(line + cacheLine));
    __builtin_prefetch(reinterpret_cast<const void*>(line + 2 * cacheLine));
    __builtin_prefetch(reinterpret_cast<const void*>(line + 3 * cacheLine));
  }
}

} // namespace cvx::compiler::eTree
