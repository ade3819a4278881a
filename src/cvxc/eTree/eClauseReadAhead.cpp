// Reading a clause ahead: prefetches of the cache lines from the clause's information object to
// its node, at once or in steps.
#include "cvxc/eTree/eClauseReadAhead.h"

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::eTree {
void readAheadClause(const eClause* clause) {
  clauseReadAhead readAhead;
  readAhead.start(clause);
  readAhead.finish();
}

void clauseReadAhead::start(const eClause* clause, const eClause* after) {
  if (after) __builtin_prefetch(&after->info);
  next_ = end_ = 0;
  if (!clause) return;
  const auto node = reinterpret_cast<std::uintptr_t>(clause);
  end_ = node + sizeof(eClause);
  auto from = reinterpret_cast<std::uintptr_t>(clause->info);
  // An information object made after the node, or far from it, says nothing of the clause's
  // span: then the node alone is asked for.
  if (from > node || end_ - from > clauseReadAheadLimit) from = node;
  next_ = from & ~(cacheLine - 1);
}

void clauseReadAhead::step() {
  askUpTo(next_ + linesPerStep * cacheLine < end_ ? next_ + linesPerStep * cacheLine : end_);
}

void clauseReadAhead::finish() {
  askUpTo(end_);
}

void clauseReadAhead::askUpTo(std::uintptr_t stop) {
  // Four lines a loop step: the loop's own count and test would otherwise cost as much as the
  // prefetches. Asking for up to three lines past the stop is harmless (a prefetch never faults);
  // the next step starts after them.
  for (; next_ < stop; next_ += 4 * cacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(next_));
    __builtin_prefetch(reinterpret_cast<const void*>(next_ + cacheLine));
    __builtin_prefetch(reinterpret_cast<const void*>(next_ + 2 * cacheLine));
    __builtin_prefetch(reinterpret_cast<const void*>(next_ + 3 * cacheLine));
  }
}

} // namespace cvx::compiler::eTree
