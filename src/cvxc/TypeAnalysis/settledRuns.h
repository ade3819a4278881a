// Settled runs of an isle's lists: forming them over blocks of settled pieces, telling whether
// one still holds, and keeping their places while pieces go out of the list or come in behind
// them. A variable run marks its variables; a one-of run marks the variables its one-ofs'
// filters read. A change to a marked variable ends the run.
#pragma once

#include "cvxc/TypeAnalysis/listRestore.h"
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"

#include <cstddef>

namespace cvx::compiler::settledRuns {

using eTree::eTypeMetaVariableInfo;
using typeConstraintIsle::oneof;
using typeConstraintIsle::runList;
using typeConstraintIsle::settledRun;

// The shortest block worth a run: below it the pieces are simply looked at again. The longest
// run formed at once: a change ends no more than this many pieces' run. (Merge runs that last
// are joined into longer ones: see joinMergeRuns.)
inline constexpr std::size_t shortestRun = 16;
inline constexpr std::size_t longestRun = 64;

inline const void* identity(const eTypeMetaVariableInfo* variable) {
  return variable;
}
inline const void* identity(const oneof& o) {
  return o.namedTerm;
}

inline std::size_t beginOf(const settledRun& run, std::size_t listSize) {
  return listSize - run.fromBack - run.size;
}

// Whether the list holds the run where it was and nothing it reads has changed.
template <class List> bool holds(const settledRun& run, const List& list) {
  if (run.size == 0 || run.fromBack + run.size > list.size()) return false;
  const std::size_t begin = beginOf(run, list.size());
  return identity(list[begin]) == run.first && identity(list[begin + run.size - 1]) == run.last &&
         eTypeMetaVariableInfo::isRunHeld(run.token);
}

// Runs over the settled variables list[begin, begin + size), placed as if the list ended at
// begin + size; appended to the runs, the nearest the back first.
void formVariableRuns(const typeConstraintIsle::variableSet& list, std::size_t begin, std::size_t size,
                      runList& runs);
// Merge runs over list[begin, begin + size), whose variables are the ends of their chains.
void formMergeRuns(const typeConstraintIsle::variableSet& list, std::size_t begin, std::size_t size,
                   runList& runs);
// Joins neighbouring merge runs of the list (the nearest the back first, none overlapping), with
// the few variables between them, once the younger of the two has lasted as many runs made as
// the joined run would hold. A merge passes over a run that holds as one block, but a variable of
// it met again elsewhere makes it look at every piece: so runs grow only where the list keeps
// still, and a long list that keeps still is passed over in few blocks. A join names its
// variables anew: the answer is their count.
std::size_t joinMergeRuns(const typeConstraintIsle::variableSet& list, runList& runs);
// The same for the runs of settled variables and of settled one-ofs that a reduction leaves: a
// piece between two runs joins them only when it is settled too.
std::size_t joinVariableRuns(const typeConstraintIsle::variableSet& list, runList& runs);
std::size_t joinOneofRuns(const typeConstraintIsle::oneofList& list, runList& runs);
// The same for the stretches of settled one-ofs in list[begin, begin + size).
void formOneofRuns(const typeConstraintIsle::oneofList& list, std::size_t begin, std::size_t size,
                   runList& runs);

// Pieces were appended to the list, behind every run.
void appended(runList& runs, std::size_t count);
// The variable at the index was taken out of a list of the size: a run that held it is given up.
void variableErased(runList& runs, std::size_t index, std::size_t sizeBefore);
// The one-of at the index was taken out of a list of the size (now the list): a run that held it
// keeps the longer of its parts.
void oneofErased(runList& runs, std::size_t index, std::size_t sizeBefore,
                 const typeConstraintIsle::oneofList& list);

// The blocks that a list before a change and the list after it share: a run both lists carry,
// at places that line up, with its end pieces where it says in both. The pieces of a run that a
// list carries are the run's own (a run goes from list to list only as a whole block, and the
// changes that cut one give it up or shorten it), so such a block holds the same pieces in both.
// Used by listRestore::restoreOf, whose walks ask for places that only grow and ends that only
// shrink.
template <class List> class sharedRuns {
public:
  sharedRuns(const List& before, const runList& beforeRuns, const List& after, const runList& afterRuns)
      : before_(before), after_(after), beforeRuns_(beforeRuns), afterRuns_(afterRuns),
        usable_(!beforeRuns.empty() && !afterRuns.empty() && inOrder(beforeRuns) && inOrder(afterRuns)),
        fromBefore_(beforeRuns.size()), fromAfter_(afterRuns.size()) {}

  std::size_t sameFrom(std::size_t b, std::size_t a) {
    if (!usable_) return 0;
    // The runs are the nearest the back first: those from a place on are read from the end.
    while (fromBefore_ > 0 && beginOf(beforeRuns_[fromBefore_ - 1], before_.size()) < b) --fromBefore_;
    while (fromAfter_ > 0 && beginOf(afterRuns_[fromAfter_ - 1], after_.size()) < a) --fromAfter_;
    if (fromBefore_ == 0 || fromAfter_ == 0) return 0;
    return shared(beforeRuns_[fromBefore_ - 1], b, afterRuns_[fromAfter_ - 1], a);
  }

  std::size_t sameUpTo(std::size_t bEnd, std::size_t aEnd) {
    if (!usable_) return 0;
    while (toBefore_ < beforeRuns_.size() && endOf(beforeRuns_[toBefore_], before_.size()) > bEnd)
      ++toBefore_;
    while (toAfter_ < afterRuns_.size() && endOf(afterRuns_[toAfter_], after_.size()) > aEnd) ++toAfter_;
    if (toBefore_ == beforeRuns_.size() || toAfter_ == afterRuns_.size()) return 0;
    const settledRun& x = beforeRuns_[toBefore_];
    const settledRun& y = afterRuns_[toAfter_];
    if (endOf(x, before_.size()) != bEnd || endOf(y, after_.size()) != aEnd) return 0;
    return shared(x, bEnd - x.size, y, aEnd - y.size);
  }

private:
  static bool inOrder(const runList& runs) {
    for (std::size_t k = 1; k < runs.size(); ++k)
      if (runs[k].fromBack < runs[k - 1].fromBack + runs[k - 1].size) return false;
    return true;
  }
  static std::size_t endOf(const settledRun& run, std::size_t listSize) { return listSize - run.fromBack; }
  template <class L> static bool carries(const L& list, const settledRun& run, std::size_t begin) {
    return run.size > 0 && run.fromBack + run.size <= list.size() && beginOf(run, list.size()) == begin &&
           identity(list[begin]) == run.first && identity(list[begin + run.size - 1]) == run.last;
  }
  std::size_t shared(const settledRun& x, std::size_t b, const settledRun& y, std::size_t a) const {
    if (x.token != y.token || x.size != y.size || x.first != y.first || x.last != y.last) return 0;
    if (!carries(before_, x, b) || !carries(after_, y, a)) return 0;
    return x.size;
  }

  const List& before_;
  const List& after_;
  const runList& beforeRuns_;
  const runList& afterRuns_;
  bool usable_;
  std::size_t fromBefore_; // the runs [0, fromBefore_) may still begin at a place asked for
  std::size_t fromAfter_;
  std::size_t toBefore_ = 0; // the runs from toBefore_ on may still end at an end asked for
  std::size_t toAfter_ = 0;
};

// What turns a list of runs back into what it was before a change. Pieces taken out of a list or
// put in behind its runs move every run's place by the same count: runs that stayed are kept as
// the shifts of their places, the others as they were.
struct runsRestore {
  struct shift {
    std::size_t from; // the runs [from, to) of the list after the change
    std::size_t to;
    std::ptrdiff_t by; // added to their places
  };
  listRestore::restore<settledRun> changed;
  std::vector<shift> shifts;
};
runsRestore restoreOf(const runList& before, const runList& after);
// Turns the runs after the change back into those before it; the restore is used up.
void apply(runList& runs, runsRestore& r);

} // namespace cvx::compiler::settledRuns
