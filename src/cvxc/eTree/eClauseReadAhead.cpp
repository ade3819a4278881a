// Reading a clause ahead: prefetches of the cache lines from the clause's information object to
// its node, at once or in steps; and of the clauses of a walk known in advance, one clause ahead,
// with the spans an earlier rewrite left for them.
#include "cvxc/eTree/eClauseReadAhead.h"

#include "cvxc/eTree/eTree.h"

#include <algorithm>
#include <cstdint>

namespace cvx::compiler::eTree {

namespace {
// Asks for the lines of [from, to) into the second-level cache (the lines are read a clause later,
// and in the first level they would displace the data of the clause being worked on). Four lines a
// loop step: the loop's own count and test would otherwise cost as much as the prefetches; up to
// three lines past the span may be asked for (a prefetch never faults).
void askForLines(std::uintptr_t from, std::uintptr_t to) {
  for (std::uintptr_t line = from & ~(cacheLine - 1); line < to; line += 4 * cacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 2);
    __builtin_prefetch(reinterpret_cast<const void*>(line + cacheLine), 0, 2);
    __builtin_prefetch(reinterpret_cast<const void*>(line + 2 * cacheLine), 0, 2);
    __builtin_prefetch(reinterpret_cast<const void*>(line + 3 * cacheLine), 0, 2);
  }
}
} // namespace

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

const eClause* clauseSequenceReadAhead::reached(const eClause* clause) {
  std::size_t at = next_;
  const std::size_t stop = std::min(clauses_.size(), next_ + searchAhead);
  while (at < stop && clauses_[at] != clause) ++at;
  if (at == stop) return nullptr;
  next_ = at + 1;
  if (at + 2 < clauses_.size()) __builtin_prefetch(clauses_[at + 2], 0, 2);
  if (at + 1 == clauses_.size()) return nullptr;
  // First the nodes the last rewrite made for the next clause (its own node was asked for a clause
  // earlier), then its information span.
  const eClause* following = clauses_[at + 1];
  const auto node = reinterpret_cast<std::uintptr_t>(following);
  const auto previous = reinterpret_cast<std::uintptr_t>(clause) + sizeof(eClause);
  if (previous < node && node - previous <= rewriteSpan) askForLines(previous, node);
  for (earlierClauseNodes* earlier : earlier_)
    if (earlier) askFor(earlier->find(following->info));
  const auto information = reinterpret_cast<std::uintptr_t>(following->info);
  askForLines(information, (information & ~(cacheLine - 1)) + informationSpan);
  return following;
}

void clauseSequenceReadAhead::askFor(earlierClauseNodes::span nodes) {
  askForLines(nodes.from, nodes.to);
}

void earlierClauseNodes::clear() {
  entries_.clear();
  previousEnd_ = 0;
  next_ = 0;
}

void earlierClauseNodes::reached(const eClause* clause, bool keep) {
  const auto node = reinterpret_cast<std::uintptr_t>(clause);
  if (keep) {
    span nodes;
    if (previousEnd_ != 0 && previousEnd_ < node && node - previousEnd_ <= spanLimit)
      nodes = {previousEnd_, node};
    entries_.push_back({clause->info, nodes});
  }
  previousEnd_ = node + sizeof(eClause);
}

earlierClauseNodes::span earlierClauseNodes::find(const eClauseInfo* info) {
  std::size_t at = next_;
  const std::size_t stop = std::min(entries_.size(), next_ + searchAhead);
  while (at < stop && entries_[at].info != info) ++at;
  if (at == stop) return {};
  next_ = at + 1;
  return entries_[at].nodes;
}

} // namespace cvx::compiler::eTree
