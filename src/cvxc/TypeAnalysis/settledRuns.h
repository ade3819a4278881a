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
// run: a change ends no more than this many pieces' run.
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
// The same for the stretches of settled one-ofs in list[begin, begin + size).
void formOneofRuns(const std::vector<oneof>& list, std::size_t begin, std::size_t size, runList& runs);

// Pieces were appended to the list, behind every run.
void appended(runList& runs, std::size_t count);
// The variable at the index was taken out of a list of the size: a run that held it is given up.
void variableErased(runList& runs, std::size_t index, std::size_t sizeBefore);
// The one-of at the index was taken out of a list of the size (now the list): a run that held it
// keeps the longer of its parts.
void oneofErased(runList& runs, std::size_t index, std::size_t sizeBefore, const std::vector<oneof>& list);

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
