// Settled runs: forming them and following erasures and appends.
#include "cvxc/TypeAnalysis/settledRuns.h"

#include "cvxc/TypeAnalysis/reductionStamps.h"

#include <algorithm>

namespace cvx::compiler::settledRuns {
namespace {

template <class T, class Join>
void formRuns(const std::vector<T>& list, std::size_t begin, std::size_t end, runList& runs, Join join) {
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

} // namespace

void formVariableRuns(const std::vector<eTypeMetaVariableInfo*>& list, std::size_t begin, std::size_t size,
                      runList& runs) {
  const std::size_t first = runs.size();
  formRuns(list, begin, begin + size, runs,
           [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMemberRun(token); });
  std::size_t fromBack = 0;
  for (std::size_t k = first; k < runs.size(); ++k) {
    runs[k].fromBack = fromBack;
    fromBack += runs[k].size;
  }
}

void formMergeRuns(const std::vector<eTypeMetaVariableInfo*>& list, std::size_t begin, std::size_t size,
                   runList& runs) {
  const std::size_t first = runs.size();
  formRuns(list, begin, begin + size, runs,
           [](eTypeMetaVariableInfo* v, std::uint64_t token) { v->joinMergeRun(token); });
  std::size_t fromBack = 0;
  for (std::size_t k = first; k < runs.size(); ++k) {
    runs[k].fromBack = fromBack;
    fromBack += runs[k].size;
  }
}

void formOneofRuns(const std::vector<oneof>& list, std::size_t begin, std::size_t size, runList& runs) {
  const auto join = [](const oneof& o, std::uint64_t token) {
    for (eTypeMetaVariableInfo* read : *o.filterReads) read->joinReadRun(token);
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

void oneofErased(runList& runs, std::size_t index, std::size_t sizeBefore, const std::vector<oneof>& list) {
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

} // namespace cvx::compiler::settledRuns
