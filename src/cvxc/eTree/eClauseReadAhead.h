// Reading a clause ahead. A pass that walks a file's clauses one after another reads memory that
// was written long before and lies outside the caches, and it reads it node by node, each node
// found only through its parent. Asking for a clause's memory a clause or two before the walk
// reaches it lets the processor fetch it all at once.
//
// A clause lies from its information object to its node: the translator and the clause copies
// make the information first and the node last, and everything in between in the same region.
// Nothing relies on this but the hint: parts made elsewhere are read when the walk reaches them.
#pragma once

#include "cvxc/eTree/eTreeForward.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cvx::compiler::eTree {

// The size of a cache line: the unit the read-ahead asks for.
inline constexpr std::uintptr_t cacheLine = 64;

struct eClause;

// At most this many bytes of a clause are asked for, from its information object on.
inline constexpr std::size_t clauseReadAheadLimit = 16384;

// Asks for the memory of the clause (nothing for nullptr); never reads it.
void readAheadClause(const eClause* clause);

// The same asked for in steps. A clause spans a few dozen cache lines, more than the processor
// keeps requests open for: asked for at once, the requests past that wait in line and stall the
// asking code until the first ones arrive. Asked for a step at a time between stages of the work
// on the clause before it, the fetches overlap that work instead.
class clauseReadAhead {
public:
  static constexpr std::size_t linesPerStep = 16;

  // Takes the clause's span (nothing for nullptr) and asks for nothing of it yet. The span is
  // read from the clause's node, which is best asked for a clause earlier: `after`, the clause
  // to be started next (if known), gets its node asked for now.
  void start(const eClause* clause, const eClause* after = nullptr);
  // Asks for the next linesPerStep lines of the span, if any are left.
  void step();
  // Asks for what is left of the span.
  void finish();
  // Asks for the next four lines, if any are left, into the second-level cache: a step small
  // enough to take once per unit of the work on the clause before (a binding of its body), so that
  // the requests spread over that work instead of waiting in line after it. The second level keeps
  // them from displacing the first level's working data in the meantime.
  void nudge() {
    if (next_ >= end_) return;
    for (std::uintptr_t line = 0; line < 4 * cacheLine; line += cacheLine)
      __builtin_prefetch(reinterpret_cast<const void*>(next_ + line), 0, 2);
    next_ += 4 * cacheLine;
  }

private:
  void askUpTo(std::uintptr_t stop);

  std::uintptr_t next_ = 0; // first line not asked for
  std::uintptr_t end_ = 0;
};

// The memory a rewrite left for each clause of a walk, kept for a later pass that meets the same
// clauses in nodes made anew in between. The later nodes keep much of what the rewrite made, but
// it lies where the rewrite's own nodes were, and nothing in the later node leads there without
// walking the clause. A rewrite that takes the clauses one after another leaves the nodes it
// made for a clause between the node it made for the clause before and the clause's own; that
// span is kept per clause, and found again by the clause's information object, which the rewrites
// in between keep.
class earlierClauseNodes {
public:
  // [from, to), empty when from == to.
  struct span {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
  };
  // The most kept for a clause (more lies between two nodes when the rewrite did not take the
  // clauses one after the other, and then nothing is kept).
  static constexpr std::size_t spanLimit = 8192;

  // Forgets what was kept, for a new walk.
  void clear();
  // The walk over the rewrite's nodes reaches `clause`, in the rewrite's order; `keep` whether a
  // later pass will ask for it. Reads only the clause's node.
  void reached(const eClause* clause, bool keep);
  // A later pass starts: the next find looks from the first clause kept on.
  void restart() { next_ = 0; }
  // The later pass meets the clause with this information, in the same order (it may pass over
  // clauses): the span kept for it. Empty when it is not among the next few clauses kept after the
  // one found last; the place is then kept.
  span find(const eClauseInfo* info);

private:
  static constexpr std::size_t searchAhead = 8;
  struct entry {
    const eClauseInfo* info;
    span nodes;
  };
  std::vector<entry> entries_;
  std::uintptr_t previousEnd_ = 0; // end of the node reached last, 0 before the first
  std::size_t next_ = 0;           // index of the entry expected next by find
};

// Reading ahead in a walk whose clauses are known before it starts, for the passes after the
// rewrites of normalisation. Those rewrites make a clause's nodes anew, far from the clause's
// information object; but the information objects of its terms mostly stay the ones made right
// after the clause's own when the clause was translated, and the last rewrite, which takes the
// clauses one after another, leaves the nodes it made for a clause between the node it made for
// the clause before and the clause's own. These two spans are the parts of a late clause that can
// be found without walking it: each holds about a third of the memory the late passes read first
// in a clause.
//
// When the walk reaches a clause, the node of the clause two places on is asked for, and the two
// spans of the next one, whose node was asked for a clause earlier (so reading where its
// information lies seldom waits).
class clauseSequenceReadAhead {
public:
  // The span asked for from a clause's information object on.
  static constexpr std::size_t informationSpan = 4096;
  // The most asked for between the node of the clause reached and the node of the next (more
  // lies between them when the last rewrite did not take the two one after the other).
  static constexpr std::size_t rewriteSpan = 8192;

  // `clauses` in the order of the walk; they must outlive this object. `earlier` and `older`, if
  // given, hold spans that earlier rewrites left for the clauses: the span each keeps for the
  // next clause is asked for with its two spans (the walk finds them in the same order).
  explicit clauseSequenceReadAhead(std::span<const eClause* const> clauses,
                                   earlierClauseNodes* earlier = nullptr, earlierClauseNodes* older = nullptr)
      : clauses_(clauses), earlier_{earlier, older} {}

  // The walk reaches `clause`: returns the clause read ahead (nullptr at the end). A clause not
  // found within a few places from the one expected next (the walk skipped more, went back, or
  // reached a clause not in the sequence) is passed over: nothing is asked for and the place kept.
  const eClause* reached(const eClause* clause);

private:
  static constexpr std::size_t searchAhead = 8;

  static void askFor(earlierClauseNodes::span nodes);

  std::span<const eClause* const> clauses_;
  earlierClauseNodes* earlier_[2];
  std::size_t next_ = 0; // index of the clause expected next
};

} // namespace cvx::compiler::eTree
