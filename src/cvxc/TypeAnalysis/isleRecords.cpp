// Isle records: emptiness, taking pieces out, adding pieces, merging, the choice of the next
// one-of and of a variable with bounds, and the cursor of a relation between variables. A
// conflict passes through every building operation unchanged.
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/typeConstraintIsle.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"

#include <algorithm>

namespace cvx::compiler::typeConstraintIsle {

namespace vs = eTypeMetaVariableInfoSet;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

namespace {
// The solver's own region, for lists made while no clause is typed.
eTree::eRegion& ownListRegion() {
  static eTree::eRegion lists(eTree::regionKind::file, 64u << 10);
  return lists;
}

// A copy of the items in the solver's lists region.
template <class T> T* copyToListRegion(std::span<const T> items) {
  if (items.empty()) return nullptr;
  T* copy = static_cast<T*>(solverListRegion().allocate(items.size() * sizeof(T), alignof(T)));
  std::copy(items.begin(), items.end(), copy);
  return copy;
}
} // namespace

eTree::eRegion& solverListRegion() {
  if (eTree::eRegion* clause = eTypeMetaVariableInfo::clauseRecordRegion()) return *clause;
  return ownListRegion();
}

void releaseSolverLists() {
  ownListRegion().release();
}

candidateSet::candidateSet(std::span<const item> candidates)
    : items_(copyToListRegion(candidates)), size_(candidates.size()) {}

void candidateSet::push_back(item candidate) {
  std::vector<item> grown(begin(), end());
  grown.push_back(candidate);
  *this = candidateSet(grown);
}

readList::readList(std::span<eTypeMetaVariableInfo* const> reads)
    : items_(copyToListRegion(reads)), size_(reads.size()), noted_(true) {}

bool isEmpty_isle(const isle& i) {
  return !i.isConflict() && i.oneofs.empty() && i.variables.empty() && i.objectSelectors.empty();
}

std::optional<std::pair<isle, oneof>> _tryGetOneOf(const isle& i) {
  if (i.isConflict() || i.oneofs.empty()) return std::nullopt;
  isle rest = i;
  oneof first = rest.oneofs.front();
  rest.oneofs.erase(rest.oneofs.begin());
  settledRuns::oneofErased(rest.oneofRuns, 0, i.oneofs.size(), rest.oneofs);
  return std::pair{std::move(rest), std::move(first)};
}

std::optional<std::pair<isle, eTypeMetaVariableInfo*>> _tryGetVariableConstraints(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  auto taken = vs::tryTakeFirst(i.variables);
  if (!taken) return std::nullopt;
  isle rest = i;
  rest.variables = std::move(taken->second);
  settledRuns::variableErased(rest.variableRuns, 0, i.variables.size());
  settledRuns::variableErased(rest.mergeRuns, 0, i.variables.size());
  return std::pair{std::move(rest), taken->first};
}

std::optional<std::pair<isle, objSel>> _tryGetObjSel(const isle& i) {
  if (i.isConflict() || i.objectSelectors.empty()) return std::nullopt;
  isle rest = i;
  objSel first = rest.objectSelectors.front();
  rest.objectSelectors.erase(rest.objectSelectors.begin());
  return std::pair{std::move(rest), first};
}

isle _addOneof_isle(oneof o, isle&& i) {
  if (i.isConflict()) return i;
  i.oneofs.insert(std::as_const(i.oneofs).begin(), std::move(o));
  return i;
}

namespace {

// Whether the isle's variables hold the variable, as vs::isMember tells, for a variable that they
// hold only as itself. The pieces of a run of them that holds all carry its number, and a
// variable carries the number of one run at most (joining another ends the first): the runs that
// hold, but for the one the variable carries, are passed over without their pieces being read. A
// reduction puts back the variables it reduced, which left their runs, in front of an isle that is
// mostly runs. An isle just merged has no runs of settled variables yet, but its merge runs: their
// pieces carry their number in the same way.
template <class RunOf>
[[gnu::noinline]] bool holdsVariableReadingRuns(const variableSet& list, const runList& runs,
                                                eTypeMetaVariableInfo* variable, RunOf runOf) {
  const std::span<eTypeMetaVariableInfo* const> pieces(list.begin(), list.size());
  std::size_t end = pieces.size();     // the pieces [0, end) are still to be read
  for (const settledRun& run : runs) { // the nearest the back first
    if (!settledRuns::holds(run, list)) continue;
    const std::size_t begin = settledRuns::beginOf(run, pieces.size());
    if (begin + run.size > end) return vs::holdsPointer(pieces, variable); // out of order: read them all
    if (vs::holdsPointer(pieces.subspan(begin + run.size, end - begin - run.size), variable)) return true;
    if (run.token == runOf(variable) && vs::holdsPointer(pieces.subspan(begin, run.size), variable))
      return true;
    end = begin;
  }
  return vs::holdsPointer(pieces.first(end), variable);
}

// A shorter list is read whole: that costs less than looking at its runs.
constexpr std::size_t runsWorthReading = 256;

bool holdsVariable(const isle& i, eTypeMetaVariableInfo* variable) {
  if (i.variables.size() < runsWorthReading || !vs::isMemberOnlyAsItself(variable))
    return vs::isMember(variable, i.variables);
  if (!i.variableRuns.empty())
    return holdsVariableReadingRuns(i.variables, i.variableRuns, variable,
                                    [](const eTypeMetaVariableInfo* v) { return v->memberRun(); });
  if (!i.mergeRuns.empty())
    return holdsVariableReadingRuns(i.variables, i.mergeRuns, variable,
                                    [](const eTypeMetaVariableInfo* v) { return v->mergeRun(); });
  return vs::isMember(variable, i.variables);
}

} // namespace

void _addVariableConstraints_inPlace(eTypeMetaVariableInfo* variable, isle& i) {
  if (i.isConflict()) return;
  if (!holdsVariable(i, variable)) i.variables.push_front(variable);
}

isle _addVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle&& i) {
  _addVariableConstraints_inPlace(variable, i);
  return i;
}

isle _insertVariableConstraints_isle(eTypeMetaVariableInfo* variable, isle&& i) {
  return _addVariableConstraints_isle(variable, std::move(i));
}

isle _addTest_isle(eTypeMetaVariableInfo* variable, const eTypeMetaVariableInfo::test& test, isle&& i) {
  variable->addTest(test);
  return _addVariableConstraints_isle(variable, std::move(i));
}

isle _addVariableTypes_isle(eTree::eList<eTypeExpression> types, isle&& i) {
  if (i.isConflict()) return i;
  i.variables = vs::_addVariables_list(types, std::move(i.variables));
  return i;
}

isle _mergeIsle(isle&& first, const isle& second) {
  std::uint64_t work = 0;
  return _mergeIsle(std::move(first), isle(second), work);
}

namespace {

// The second list appended to the first, into whichever is longer: the shorter one's pieces are
// moved.
template <class List> List joinPieces(List& first, List& second, std::uint64_t& work) {
  if (first.size() >= second.size()) {
    work += second.size();
    first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    return std::move(first);
  }
  work += first.size();
  second.insert(second.begin(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
  return std::move(second);
}

// The same; both lists' runs stay, placed in the joined list.
template <class List>
List joinLists(List& first, List& second, runList& firstRuns, const runList& secondRuns,
               std::uint64_t& work) {
  settledRuns::appended(firstRuns, second.size());
  runList runs = secondRuns;
  runs.insert(runs.end(), firstRuns.begin(), firstRuns.end());
  firstRuns = std::move(runs);
  return joinPieces(first, second, work);
}

// The runs of two joined lists read in order, the nearest the back first, without copying them:
// the second's, then the first's, whose places move back by the second's pieces.
class joinedRunCursor {
public:
  joinedRunCursor(const runList& first, const runList& second, std::size_t secondPieces)
      : first_(first), at_(second.data()), end_(second.data() + second.size()), secondPieces_(secondPieces) {
    if (at_ == end_) enterFirst();
  }
  bool atEnd() const { return at_ == end_; }
  std::size_t fromBack() const { return at_->fromBack + shift_; }
  // The run, placed in the joined list.
  settledRun run() const {
    settledRun placed = *at_;
    placed.fromBack += shift_;
    return placed;
  }
  void next() {
    if (++at_ == end_ && !inFirst_) enterFirst();
  }

private:
  void enterFirst() {
    at_ = first_.data();
    end_ = first_.data() + first_.size();
    shift_ = secondPieces_;
    inFirst_ = true;
  }
  const runList& first_;
  const settledRun* at_;
  const settledRun* end_;
  std::size_t secondPieces_;
  std::size_t shift_ = 0;
  bool inFirst_ = false;
};

} // namespace

isle _mergeIsle(isle&& first, isle&& second, std::uint64_t& work) {
  _mergeIsle_inPlace(std::move(first), second, work);
  return second;
}

void _mergeIsle_inPlace(isle&& first, isle& second, std::uint64_t& work) {
  if (first.isConflict()) return failIsle(second, *first.conflict);
  if (second.isConflict()) return failIsle(second, conflictDescriptor(*second.conflict));
  // The merged lists are built aside, as they are read from both isles, and put into the second
  // at the end.
  struct {
    oneofList oneofs;
    runList oneofRuns;
    std::vector<objSel> objectSelectors;
    runList mergeRuns;
  } merged;
  // The first's pieces, then the second's.
  merged.oneofs = joinLists(first.oneofs, second.oneofs, first.oneofRuns, second.oneofRuns, work);
  merged.oneofRuns = std::move(first.oneofRuns);
  runList noRuns;
  merged.objectSelectors = joinLists(first.objectSelectors, second.objectSelectors, noRuns, {}, work);
  joinedRunCursor runs(first.mergeRuns, second.mergeRuns, second.variables.size());
  const std::size_t runCount = first.mergeRuns.size() + second.mergeRuns.size();
  std::uint64_t joined = 0;
  vs::set all = joinPieces(first.variables, second.variables, joined);
  // The pass writes in the joined list's array, taken for it once.
  eTypeMetaVariableInfo** const pieces = all.begin();
  // Each effective variable once, at its last place: the joined list is compacted towards its
  // end, from the back, in one pass; a place is written only once the pass has read it. A run
  // that still holds, none of whose variables the pass has met, moves as one block.
  const std::uint64_t seen = eTypeMetaVariableInfo::newMarkToken();
  std::size_t kept = all.size();
  const auto isSeen = [&](eTypeMetaVariableInfo* e) {
    if (e->isMarked(seen)) return true;
    const eTypeMetaVariableInfo::runRecord* r = eTypeMetaVariableInfo::tryGetRun(e->mergeRun());
    return r && r->held && r->covered == seen;
  };
  // The merged runs are placed as they are met, from the back: a run that moved, and new runs over
  // the variables kept between two of them. A place from the back is the same in the joined list
  // and in the merged one (the variables dropped stand in front of what is kept).
  const std::size_t joinedSize = all.size();
  // Runs come only from the isles' runs and from stretches long enough: most merges form none.
  if (runCount != 0 || joinedSize >= settledRuns::shortestRun)
    merged.mergeRuns.reserve(runCount + joinedSize / settledRuns::longestRun + 1);
  std::size_t stretchEnd = joinedSize; // the end of the kept variables not yet in a run
  const auto formBefore = [&](std::size_t end) {
    if (stretchEnd - end < settledRuns::shortestRun) return; // too short for a run
    const std::size_t first = merged.mergeRuns.size();
    settledRuns::formMergeRuns(all, end, stretchEnd - end, merged.mergeRuns);
    for (std::size_t r = first; r < merged.mergeRuns.size(); ++r)
      merged.mergeRuns[r].fromBack += joinedSize - stretchEnd;
  };
  for (std::size_t k = all.size(); k-- > 0;) {
    while (!runs.atEnd() && joinedSize - 1 - runs.fromBack() > k) runs.next();
    if (!runs.atEnd() && joinedSize - 1 - runs.fromBack() == k) {
      const settledRun run = runs.run();
      runs.next();
      // The run ends here: it holds while its end pieces are where it says and it was not given up.
      eTypeMetaVariableInfo::runRecord* record =
          run.size != 0 && run.size <= k + 1 && pieces[k + 1 - run.size] == run.first && pieces[k] == run.last
              ? eTypeMetaVariableInfo::tryGetRun(run.token)
              : nullptr;
      if (record && record->held && record->hit != seen) {
        ++work;
        record->covered = seen;
        if (k + 1 != kept) { // the run moves only once a variable behind it was dropped
          const auto begin = pieces + static_cast<std::ptrdiff_t>(k + 1 - run.size);
          std::move_backward(begin, begin + static_cast<std::ptrdiff_t>(run.size),
                             pieces + static_cast<std::ptrdiff_t>(kept));
        }
        kept -= run.size;
        formBefore(kept + run.size);
        merged.mergeRuns.push_back(run);
        merged.mergeRuns.back().fromBack = joinedSize - kept - run.size;
        stretchEnd = kept;
        k = k + 1 - run.size;
        continue;
      }
    }
    ++work;
    eTypeMetaVariableInfo* effective = vs::_effective_var(pieces[k]);
    if (isSeen(effective)) continue;
    effective->setMark(seen);
    if (eTypeMetaVariableInfo::runRecord* r = eTypeMetaVariableInfo::tryGetRun(effective->mergeRun()))
      r->hit = seen;
    pieces[--kept] = effective;
  }
  formBefore(kept);
  // The runs grow as they last, so that a long list is passed over in few blocks.
  work += settledRuns::joinMergeRuns(all, merged.mergeRuns);
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept));
  second.oneofs = std::move(merged.oneofs);
  second.variables = std::move(all);
  second.objectSelectors = std::move(merged.objectSelectors);
  second.variableRuns.clear();
  second.oneofRuns = std::move(merged.oneofRuns);
  second.mergeRuns = std::move(merged.mergeRuns);
}

namespace {

std::optional<eTree::eTypeTools::typeKind> returnKind(const eTree::memberAndTypeInstance* candidate) {
  const eTypeExpression* type = eTree::eTools::_getEffectiveType(candidate->type);
  if (!is<TE::arrowtype>(type)) return std::nullopt;
  return eTree::eTypeTools::_getTypeKind(as<TE::arrowtype>(type).returnType);
}

} // namespace

bool isSpoiled(std::span<const eTree::memberAndTypeInstance* const> candidates) {
  if (candidates.size() < 2) return false;
  const auto first = returnKind(candidates.front());
  if (!first) return false;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (const auto later = returnKind(candidates[k]); later && *later != *first) return true;
  return false;
}

bool isSpoiledOneof(const oneof& o) {
  const bool settled = reductionStamps::isSettledOneof(o);
  if (settled && o.spoiledAt >= o.filteredAt) return o.spoiled;
  const bool spoiled = isSpoiled(o.candidates);
  if (settled) {
    o.spoiled = spoiled;
    o.spoiledAt = eTypeMetaVariableInfo::changeClock();
  }
  return spoiled;
}

bool isBetterOneof(const oneof& x, const oneof& y) {
  const bool spoiledX = isSpoiledOneof(x);
  const bool spoiledY = isSpoiledOneof(y);
  if (spoiledX != spoiledY) return spoiledY;
  return x.candidates.size() <= y.candidates.size();
}

namespace {

// The best one-of met so far by the walk from the last to the first: one met later replaces it
// only when it is better (unspoiled against spoiled, else fewer candidates).
struct bestOneof {
  bool found = false;
  std::size_t place = 0;
  bool spoiled = false;
  std::size_t candidates = 0;
  void offer(std::size_t k, bool kSpoiled, std::size_t kCandidates) {
    if (found && (kSpoiled != spoiled ? kSpoiled : kCandidates >= candidates)) return;
    found = true;
    place = k;
    spoiled = kSpoiled;
    candidates = kCandidates;
  }
  void offer(const oneofList& list, std::size_t k) {
    offer(k, isSpoiledOneof(list[k]), list[k].candidates.size());
  }
};

// The best one-of of a run that holds: found once and kept with the run, as its one-ofs stay
// settled (and with them the answers) while it holds.
bestOneof bestOfRun(const oneofList& list, const settledRun& run) {
  const std::size_t begin = settledRuns::beginOf(run, list.size());
  eTypeMetaVariableInfo::runSummary* summary = eTypeMetaVariableInfo::tryGetRunSummary(run.token);
  if (summary->size == run.size && summary->first == run.first) {
    bestOneof kept;
    kept.found = true;
    kept.place = begin + summary->place;
    kept.spoiled = (summary->value & 1) != 0;
    kept.candidates = static_cast<std::size_t>(summary->value >> 1);
    return kept;
  }
  bestOneof best;
  for (std::size_t k = begin + run.size; k-- > begin;) best.offer(list, k);
  summary->size = static_cast<std::uint32_t>(run.size);
  summary->first = run.first;
  summary->place = static_cast<std::uint32_t>(best.place - begin);
  summary->value = (static_cast<std::uint64_t>(best.candidates) << 1) | (best.spoiled ? 1 : 0);
  return best;
}

} // namespace

std::optional<std::size_t> _tryGetBestOneofIndex(const isle& i) {
  if (i.isConflict() || i.oneofs.empty()) return std::nullopt;
  // From the last to the first, as isBetterOneof compares them; each one-of is asked once whether
  // it is spoiled. A run that holds is passed as one, by the best of its one-ofs.
  const oneofList& list = i.oneofs;
  bestOneof best;
  std::size_t nextRun = 0; // the nearest the back first
  for (std::size_t k = list.size(); k-- > 0;) {
    while (nextRun < i.oneofRuns.size() && list.size() - 1 - i.oneofRuns[nextRun].fromBack > k) ++nextRun;
    if (nextRun < i.oneofRuns.size() && list.size() - 1 - i.oneofRuns[nextRun].fromBack == k) {
      const settledRun& run = i.oneofRuns[nextRun++];
      if (settledRuns::holds(run, list)) {
        const bestOneof ofRun = bestOfRun(list, run);
        best.offer(ofRun.place, ofRun.spoiled, ofRun.candidates);
        k = settledRuns::beginOf(run, list.size());
        continue;
      }
    }
    best.offer(list, k);
  }
  return best.place;
}

std::optional<std::pair<isle, oneof>> _trySelectBestOneof(const isle& i) {
  const std::optional<std::size_t> best = _tryGetBestOneofIndex(i);
  if (!best) return std::nullopt;
  // The rest keeps the order of the list.
  const std::size_t choice = *best;
  isle rest = i;
  oneof chosen = rest.oneofs[choice];
  rest.oneofs.erase(rest.oneofs.begin() + static_cast<std::ptrdiff_t>(choice));
  settledRuns::oneofErased(rest.oneofRuns, choice, i.oneofs.size(), rest.oneofs);
  return std::pair{std::move(rest), std::move(chosen)};
}

std::optional<std::size_t> _tryGetBoundedVariableIndex(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  for (std::size_t k = 0; k < i.variables.size(); ++k) {
    eTypeMetaVariableInfo::boundList lower, upper;
    i.variables[k]->getBounds(lower, upper);
    if (!lower.empty() || !upper.empty()) return k;
  }
  return std::nullopt;
}

std::optional<variableBounds> tryGetBoundsConstraints(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  for (eTypeMetaVariableInfo* v : i.variables) {
    boundList lower = _getLowerBounds(v);
    boundList upper = _getUpperBounds(v);
    if (lower.empty() && upper.empty()) continue;
    isle rest = i;
    rest.variables = vs::_remove(std::move(rest.variables), v);
    rest.variableRuns.clear();
    rest.mergeRuns.clear();
    return variableBounds{std::move(rest), v, std::move(lower), std::move(upper)};
  }
  return std::nullopt;
}

std::optional<cursor> _tryGetRelatedVariableCursor(const isle& i) {
  if (i.isConflict()) return std::nullopt;
  std::optional<cursor> found;
  for (eTypeMetaVariableInfo* v : i.variables) {
    const auto take = [&](const eTypeMetaVariableInfo::variableRecord& r) {
      found = r.position;
      return false;
    };
    v->getSubtypeVariable_nd(take);
    if (!found) v->getSupertypeVariable_nd(take);
    if (found) return found;
  }
  return std::nullopt;
}

namespace {
boundList boundsOf(const eTypeMetaVariableInfo* variable, boundKind kind) {
  eTypeMetaVariableInfo::boundList lower, upper;
  variable->getBounds(lower, upper);
  const eTypeMetaVariableInfo::boundList& stored = kind == boundKind::lower ? lower : upper;
  boundList result;
  result.reserve(stored.size());
  for (const bound* b : stored) result.push_back(*b);
  return result;
}
} // namespace

boundList _getLowerBounds(const eTypeMetaVariableInfo* variable) {
  return boundsOf(variable, boundKind::lower);
}

boundList _getUpperBounds(const eTypeMetaVariableInfo* variable) {
  return boundsOf(variable, boundKind::upper);
}

boundsView storedLowerBounds(const eTypeMetaVariableInfo* variable) {
  eTypeMetaVariableInfo::boundList lower, upper;
  variable->getBounds(lower, upper);
  return lower;
}

boundsView storedUpperBounds(const eTypeMetaVariableInfo* variable) {
  eTypeMetaVariableInfo::boundList lower, upper;
  variable->getBounds(lower, upper);
  return upper;
}

} // namespace cvx::compiler::typeConstraintIsle
