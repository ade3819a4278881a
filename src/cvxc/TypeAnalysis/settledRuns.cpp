// Settled runs: forming them and following erasures and appends.
#include "cvxc/TypeAnalysis/settledRuns.h"

#include "cvxc/TypeAnalysis/reductionStamps.h"

#include <algorithm>

namespace cvx::compiler::settledRuns {
namespace {

template <class List, class Join>
void formRuns(const List& list, std::size_t begin, std::size_t end, runList& runs, Join join) {
  // From the back, in pieces of at most the longest run; a short rest at the front is left out.
  while (end - begin >= shortestRun) {
    const std::size_t size = std::min(longestRun, end - begin);
    settledRun run;
    run.token = eTypeMetaVariableInfo::newRun();
    if (run.token == 0) return; // run numbers are used up
    for (std::size_t k = end - size; k < end; ++k) join(list[k], run.token);
    run.size = size;
    run.first = identity(list[end - size]);
    run.last = identity(list[end - 1]);
    runs.push_back(run);
    end -= size;
  }
}

// The runs formed from `first` on are placed by their distance from the back of the list.
void placeFromBack(runList& runs, std::size_t first) {
  std::size_t fromBack = 0;
  for (std::size_t k = first; k < runs.size(); ++k) {
    runs[k].fromBack = fromBack;
    fromBack += runs[k].size;
  }
}

} // namespace

void formVariableRuns(const typeConstraintIsle::variableSet& list, std::size_t begin, std::size_t size,
                      runList& runs) {
  const std::size_t first = runs.size();
  formRuns(list, begin, begin + size, runs,
           [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMemberRun(token); });
  placeFromBack(runs, first);
}

void formMergeRuns(const typeConstraintIsle::variableSet& list, std::size_t begin, std::size_t size,
                   runList& runs) {
  const std::size_t first = runs.size();
  formRuns(list, begin, begin + size, runs,
           [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMergeRun(token); });
  placeFromBack(runs, first);
}

namespace {

// Joins neighbouring runs of the list as joinMergeRuns tells; `fits` tells whether a piece
// between two runs may join them, `join` gives a piece the new run's number.
template <class List, class Fits, class Join>
std::size_t joinRuns(const List& list, runList& runs, Fits fits, Join join) {
  std::size_t renamed = 0;
  std::size_t kept = 0; // runs[0, kept) are the runs so far, a stack with its top (the frontmost) last
  for (const settledRun& run : runs) {
    runs[kept++] = run;
    while (kept >= 2) {
      settledRun& behind = runs[kept - 2];
      const settledRun& front = runs[kept - 1];
      const std::size_t gap = front.fromBack - (behind.fromBack + behind.size);
      const std::size_t size = behind.size + gap + front.size;
      // Run numbers count the runs made: the younger of the two must have lasted that long.
      const std::uint64_t age = eTypeMetaVariableInfo::nextRunNumber() - std::max(behind.token, front.token);
      if (gap >= shortestRun || age < size) break;
      const std::size_t begin = list.size() - behind.fromBack - size;
      bool gapFits = true;
      for (std::size_t k = begin + front.size; k < begin + front.size + gap && gapFits; ++k)
        gapFits = fits(list[k]);
      if (!gapFits) break;
      const std::uint64_t token = eTypeMetaVariableInfo::newRun();
      if (token == 0) break; // run numbers are used up
      for (std::size_t k = begin; k < begin + size; ++k) join(list[k], token);
      renamed += size;
      behind.token = token;
      behind.size = size;
      behind.first = identity(list[begin]);
      --kept;
    }
  }
  runs.resize(kept);
  return renamed;
}

} // namespace

std::size_t joinMergeRuns(const typeConstraintIsle::variableSet& list, runList& runs) {
  return joinRuns(
      list, runs, [](eTypeMetaVariableInfo*) { return true; },
      [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMergeRun(token); });
}

std::size_t joinVariableRuns(const typeConstraintIsle::variableSet& list, runList& runs) {
  return joinRuns(
      list, runs, [](eTypeMetaVariableInfo* v) { return reductionStamps::isSettledVariable(v); },
      [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMemberRun(token); });
}

std::size_t joinOneofRuns(const typeConstraintIsle::oneofList& list, runList& runs) {
  return joinRuns(
      list, runs, [](const oneof& o) { return reductionStamps::isSettledOneof(o); },
      [](const oneof& o, std::uint64_t token) {
        for (eTypeMetaVariableInfo* read : o.filterReads) read->joinReadRun(token);
      });
}

void formOneofRuns(const typeConstraintIsle::oneofList& list, std::size_t begin, std::size_t size,
                   runList& runs) {
  const auto join = [](const oneof& o, std::uint64_t token) {
    for (eTypeMetaVariableInfo* read : o.filterReads) read->joinReadRun(token);
  };
  // Stretches of settled one-ofs, from the back.
  std::size_t end = begin + size;
  while (end > begin) {
    std::size_t stretch = end;
    while (stretch > begin && reductionStamps::isSettledOneof(list[stretch - 1])) --stretch;
    const std::size_t first = runs.size();
    formRuns(list, stretch, end, runs, join);
    std::size_t fromBack = begin + size - end;
    for (std::size_t k = first; k < runs.size(); ++k) {
      runs[k].fromBack = fromBack;
      fromBack += runs[k].size;
    }
    end = stretch > begin ? stretch - 1 : begin;
  }
}

void appended(runList& runs, std::size_t count) {
  for (settledRun& run : runs) run.fromBack += count;
}

void variableErased(runList& runs, std::size_t index, std::size_t sizeBefore) {
  runList kept;
  for (settledRun run : runs) {
    const std::size_t begin = beginOf(run, sizeBefore);
    if (index >= begin + run.size)
      --run.fromBack;
    else if (index >= begin)
      continue;
    kept.push_back(run);
  }
  runs = std::move(kept);
}

void oneofErased(runList& runs, std::size_t index, std::size_t sizeBefore,
                 const typeConstraintIsle::oneofList& list) {
  runList kept;
  for (settledRun run : runs) {
    const std::size_t begin = beginOf(run, sizeBefore);
    if (index >= begin + run.size) {
      --run.fromBack;
    } else if (index >= begin) {
      // What lies before the erased one-of, and what after it.
      const std::size_t before = index - begin;
      const std::size_t after = run.size - 1 - before;
      if (before == 0 && after == 0) continue;
      if (before >= after) {
        run.fromBack += after;
        run.size = before;
      } else {
        run.size = after;
      }
      const std::size_t newBegin = beginOf(run, list.size());
      run.first = identity(list[newBegin]);
      run.last = identity(list[newBegin + run.size - 1]);
    }
    kept.push_back(run);
  }
  runs = std::move(kept);
}

runsRestore restoreOf(const runList& before, const runList& after) {
  runsRestore r;
  r.changed = listRestore::restoreOf(before, after, [](const settledRun& a, const settledRun& b) {
    return a.token == b.token && a.size == b.size && a.first == b.first && a.last == b.last;
  });
  // The runs that stayed, paired with their places before: those between the changed stretches.
  const auto shiftOf = [&](std::size_t inAfter, std::size_t inBefore) {
    const std::ptrdiff_t by = static_cast<std::ptrdiff_t>(before[inBefore].fromBack) -
                              static_cast<std::ptrdiff_t>(after[inAfter].fromBack);
    if (!r.shifts.empty() && r.shifts.back().to == inAfter && r.shifts.back().by == by)
      ++r.shifts.back().to;
    else if (by != 0)
      r.shifts.push_back(runsRestore::shift{inAfter, inAfter + 1, by});
  };
  std::size_t a = 0;
  std::size_t b = 0;
  for (const listRestore::stretch<settledRun>& s : r.changed) {
    for (; a < s.at; ++a, ++b) shiftOf(a, b);
    a += s.changed;
    b += s.before.size();
  }
  for (; a < after.size(); ++a, ++b) shiftOf(a, b);
  return r;
}

void apply(runList& runs, runsRestore& r) {
  for (const runsRestore::shift& s : r.shifts)
    for (std::size_t k = s.from; k < s.to; ++k)
      runs[k].fromBack = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(runs[k].fromBack) + s.by);
  r.shifts.clear();
  listRestore::apply(runs, r.changed);
}

} // namespace cvx::compiler::settledRuns
