// Isle reduction: every constraint that can be decided without guessing is applied. The driver
// takes the isle apart (object selectors, then variables, then one-ofs, the last of each list
// first) and reduces each piece on the isle the pieces before produced; lists are walked with
// loops, and nested forced unifications run on deep-stack segments.
#include "cvxc/TypeAnalysis/lentVectors.h"
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/twoEndedList.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
namespace vs = eTypeMetaVariableInfoSet;
namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;
using lentVectors::lentVector;

// Unfolds the top of a type for the subtype rules: bound meta-variables, formal names and
// synonyms; a box keeps its place with its content unfolded.
const eTypeExpression* unfoldTop(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < 1000000; ++step) {
    if (is<TE::typemetavariable>(type) && as<TE::typemetavariable>(type).info->_tryGetType())
      type = as<TE::typemetavariable>(type).info->_tryGetType();
    else if (is<TE::formallynamedtype>(type))
      type = as<TE::formallynamedtype>(type).type;
    else {
      const eTypeExpression* unfolded = eTree::eTools::_unfoldSynonymType(type);
      if (unfolded == type) break;
      type = unfolded;
    }
  }
  if (is<TE::boxtype>(type)) {
    const eTypeExpression* content = as<TE::boxtype>(type).type;
    const eTypeExpression* inner = unfoldTop(content);
    if (inner != content) return eTree::mkTypeExpression::boxtype(inner);
  }
  return type;
}

void reduceSubtype1(literalSubtype flag, eUndoSource& undo, const cursor& position, const eTypeExpression* t1,
                    const eTypeExpression* t2, isle& i) {
  // Rules 7 and 8 take a box off one side and try again: a loop.
  for (;;) {
    if (tcs::isEqType2(t1, t2)) return _mustUnify_inPlace(undo, position, t1, t2, i);
    const auto m1 = tcs::isTypeMetaVariable(t1);
    const auto m2 = tcs::isTypeMetaVariable(t2);
    if (m1 && m2)
      return tci::_addVariableSubtype_inPlace(undo, flag, m1->boxed, m1->info, m2->boxed, m2->info, position,
                                              i);
    if (is<TE::typemetavariable>(t1))
      return tci::_addBound_inPlace(undo, as<TE::typemetavariable>(t1).info,
                                    tcs::_mk_upperBound(flag, t2, position), i);
    if (is<TE::typemetavariable>(t2))
      return tci::_addBound_inPlace(undo, as<TE::typemetavariable>(t2).info,
                                    tcs::_mk_lowerBound(flag, t1, position), i);
    if (is<TE::objecttype>(t1) && is<TE::objecttype>(t2)) {
      const auto& sub = as<TE::objecttype>(t1);
      eTree::eScope* target = as<TE::objecttype>(t2).scope;
      const eTypeExpression* reached = nullptr;
      if (eTree::eScopeSupport* support = sub.scope->_scopeSupport())
        support->_getSuperType_nd(sub.parameters, [&](const eTypeExpression* super) {
          if (as<TE::objecttype>(super).scope == target) reached = super;
          return reached == nullptr;
        });
      else if (sub.scope == target)
        reached = t1;
      if (reached) return _mustUnify_inPlace(undo, position, reached, t2, i);
    }
    if (tcs::isSubType(flag, t1, t2)) return;
    if (is<TE::boxtype>(t1)) {
      t1 = as<TE::boxtype>(t1).type;
      continue;
    }
    if (is<TE::boxtype>(t2)) {
      t2 = as<TE::boxtype>(t2).type;
      continue;
    }
    return tci::failIsle(i, tcs::_mk_typeMismatchCD(position, t1, t2));
  }
}

void reduceVariableType(eUndoSource& undo, eTypeMetaVariableInfo* v, const eTypeExpression* type,
                        tci::boundsView lower, tci::boundsView upper, isle& i) {
  while (is<TE::boxtype>(type)) type = eTree::eTools::_getEffectiveType(as<TE::boxtype>(type).type);
  if (is<TE::typemetavariable>(type)) {
    eTypeMetaVariableInfo* other = as<TE::typemetavariable>(type).info;
    tci::_addBound_list_normal_inPlace(undo, other, lower, i);
    tci::_addBound_list_normal_inPlace(undo, other, upper, i);
    return tci::_addVariablesConstraints_inPlace(undo, other, i);
  }
  // An object type against an object-type bound goes through the supports relation, so that the
  // bound's type arguments are unified with those the type reaches (bag{string} below
  // container{A} gives A = string); a bare test would leave A undetermined.
  if (is<TE::objecttype>(type)) {
    const auto objectBound = [](const tci::bound& b) {
      return is<TE::objecttype>(eTree::eTools::_getEffectiveType(b.type));
    };
    for (const tci::bound& u : upper)
      if (objectBound(u) && !i.isConflict())
        reduceSubtype1(u.literal, undo, u.position, type, unfoldTop(u.type), i);
    for (const tci::bound& l : lower)
      if (objectBound(l) && !i.isConflict())
        reduceSubtype1(l.literal, undo, l.position, unfoldTop(l.type), type, i);
    if (i.isConflict()) return;
  }
  if (auto d = tci::_tryGetConflict_variableConstraints(v, type, lower, upper))
    tci::failIsle(i, std::move(*d));
}

// The isle is changed only when the bounds pin the type (true); otherwise it is left as it was.
bool tryReduceSameBoundType(eUndoSource& undo, eTypeMetaVariableInfo* v, const cursor& position,
                            const eTypeExpression* lower, const eTypeExpression* upper, isle& i) {
  if (is<TE::objecttype>(lower) || is<TE::objecttype>(upper)) {
    if (!typeUnification::tryUnifyAndUndo(lower, upper)) return false;
    _mustUnify_info_inPlace(undo, position, v, lower, i);
    _mustUnify_info_inPlace(undo, position, v, upper, i);
    return true;
  }
  if (!typeUnification::isEqualWithoutBinding(lower, upper)) return false;
  _mustUnify_info_inPlace(undo, position, v, lower, i);
  return true;
}

void maybeChangeConflict(const cursor& position, const eTypeExpression* type, isle& i) {
  if (i.isConflict() && i.conflict->kind == conflictDescriptor::Kind::namecd) {
    conflictDescriptor d = conflictDescriptor::of(conflictDescriptor::Kind::incompatibletypecd, position);
    d.first = type;
    tci::failIsle(i, std::move(d));
  }
}

} // namespace

namespace {
std::uint64_t& workCounter() {
  static std::uint64_t work = 0;
  return work;
}
bool& counting() {
  static bool on = false;
  return on;
}
// The work of the items finished before the one being counted.
std::uint64_t& earlierItemsWork() {
  static std::uint64_t work = 0;
  return work;
}
} // namespace

void resetReductionWork() {
  earlierItemsWork() += workCounter();
  workCounter() = 0;
  counting() = true;
}

std::uint64_t reductionWork() {
  return workCounter();
}

std::uint64_t allReductionWork() {
  return earlierItemsWork() + workCounter();
}

void countReductionWork(std::uint64_t units) {
  if (!counting()) return;
  workCounter() += units;
  if (workCounter() > reductionBudget) throw reductionBudgetExceeded{};
}

isle _reduceIsle(isle&& i) {
  eUndoSource kept(eUndoSource::forGood); // never sent: the reduction's changes stay
  return _reduceIsle_undo(kept, std::move(i));
}

namespace {

using runRecord = eTypeMetaVariableInfo::runRecord;

// The index of a run's last piece in a list of the size.
std::size_t lastOf(const tci::settledRun& run, std::size_t listSize) {
  return listSize - 1 - run.fromBack;
}

// The run of `runs` (the nearest the back first, looked at from `next` on) whose last piece is at
// k, going down the list: `next` moves past the runs that end behind k and past the one found.
const tci::settledRun* runEndingAt(const tci::runList& runs, std::size_t& next, std::size_t listSize,
                                   std::size_t k) {
  while (next < runs.size() && lastOf(runs[next], listSize) > k) ++next;
  if (next < runs.size() && lastOf(runs[next], listSize) == k) return &runs[next++];
  return nullptr;
}

// A run of the list that was kept whole and waits among the settled pieces, after the first
// `after` of them in the order met.
struct waitingRun {
  tci::settledRun run;
  std::size_t after;
};

// Makes room for a block of the size in front of the list and answers where its pieces go, in
// order: a list with room in front opens it; a vector is built again with the block in front.
template <class T> class blockInFront {
public:
  template <bool Shareable>
  blockInFront(twoEnded::list<T, Shareable>& list, std::size_t size) : out_(list.openFront(size)) {}
  blockInFront(std::vector<T>& list, std::size_t size) : vector_(&list) {
    // Room for a few pieces more: the piece reduced next is often put in front of this list.
    const std::size_t all = size + list.size();
    combined_->reserve(all + all / 8 + 4);
  }
  template <class It> void put(It first, It last) {
    if (out_)
      out_ = std::copy(std::make_move_iterator(first), std::make_move_iterator(last), out_);
    else
      combined_->insert(combined_->end(), std::make_move_iterator(first), std::make_move_iterator(last));
  }
  void put(T& piece) { put(&piece, &piece + 1); }
  // The list's own pieces go behind the block.
  void close() {
    if (!vector_) return;
    std::move(vector_->begin(), vector_->end(), std::back_inserter(*combined_));
    // The list's old array is lent on, for the next block.
    vector_->swap(*combined_);
  }

private:
  T* out_ = nullptr;
  std::vector<T>* vector_ = nullptr;
  lentVector<T> combined_;
};

// The list a reduction takes apart, read by index from the back while its pieces are put back in
// front of the result. A block of it that comes back unchanged can stay where it is: the array
// then passes to the result, and the pieces still to be read are kept aside at their places.
template <class List> class takenList {
public:
  using T = typename List::value_type;
  explicit takenList(List&& list)
      : list_(std::move(list)), items_(std::as_const(list_).begin()), size_(list_.size()) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t k) const { return items_[k]; }
  const T* begin() const { return items_; }

  // Whether the result had better take the array with the pieces [from, to) in place than have
  // them copied in front of its own pieces: `behind` pieces (the block's others and the
  // result's) are written behind them, and the pieces before `from`, still to be read, are copied
  // aside. An array that a write would copy passes only when nothing is written to it.
  bool passesBetter(std::size_t from, std::size_t to, std::size_t behind) const {
    if (passed_) return false;
    if (list_.writeCopies()) return from == 0 && behind == 0;
    return from + behind < to - from;
  }
  // Makes the result's list the pieces [from, to), then `others`, then the result's own.
  void passTo(List& result, std::size_t from, std::size_t to, const std::vector<T>& others) {
    passed_ = true;
    if (from != 0) {
      aside_.emplace();
      (*aside_)->assign(items_, items_ + from);
      items_ = (*aside_)->data();
    }
    List kept = std::move(list_);
    kept.keepOnly(from, to);
    if (!others.empty()) kept.insert(std::as_const(kept).end(), others.begin(), others.end());
    const List& own = result;
    if (!own.empty()) kept.insert(std::as_const(kept).end(), own.begin(), own.end());
    result = std::move(kept);
  }

private:
  List list_;
  std::optional<lentVector<T>> aside_; // lent only when pieces go aside
  const T* items_;
  std::size_t size_;
  bool passed_ = false;
};

// A shorter block is copied: a copy of a few pieces costs less than passing the array.
constexpr std::size_t shortestBlockInPlace = 16;

// The stretch of the taken list that the waiting block begins with unchanged: the pieces met
// since the last one changed or dropped, from the block's last met on up to `end` (an index of the
// taken list). The pieces of the block met before them follow the stretch in the block.
struct unchangedStretch {
  std::size_t end;
};

// Puts the waiting block in front of the result's list, in list order: the pieces met last
// first, each waiting run in its place (its pieces taken from `source`, the list it came from).
// The block ends before the taken list's piece `from`; the unchanged stretch it begins with may
// stay in the taken list's array, which the result then takes, with the block's other pieces
// behind it. Runs of
// the result stay; the waiting runs are carried, and stretches of single pieces long enough
// become runs (by `formRuns`, over the result's list).
template <class T, class List, class FormRuns>
void putBlockInFront(std::vector<T>& settled, std::vector<waitingRun>& waiting, takenList<List>& source,
                     const unchangedStretch& stretch, std::size_t from, List& resultList,
                     tci::runList& resultRuns, FormRuns formRuns) {
  const auto take = [&](const tci::settledRun& run) {
    const auto first = source.begin() + static_cast<std::ptrdiff_t>(settledRuns::beginOf(run, source.size()));
    return std::pair{first, first + static_cast<std::ptrdiff_t>(run.size)};
  };
  const auto form = [&](const List& list, std::size_t begin, std::size_t size,
                        std::vector<std::pair<std::size_t, tci::settledRun>>& runs) {
    tci::runList formed;
    formRuns(list, begin, size, formed);
    for (const tci::settledRun& run : formed) runs.emplace_back(begin + size - run.fromBack - run.size, run);
  };
  std::size_t blockSize = settled.size();
  for (const waitingRun& w : waiting) blockSize += w.run.size;
  if (blockSize == 0) return;
  const std::size_t inPlace = stretch.end - from; // the block's first pieces, when they stay
  const bool staying = inPlace >= shortestBlockInPlace && inPlace <= blockSize &&
                       source.passesBetter(from, stretch.end, blockSize - inPlace + resultList.size());
  // The block's runs as (begin in the block, run), in list order.
  std::vector<std::pair<std::size_t, tci::settledRun>> blockRuns;
  lentVector<std::pair<std::size_t, std::size_t>> lentStretches;
  std::vector<std::pair<std::size_t, std::size_t>>& stretches = *lentStretches; // single pieces: begin, size
  {
    std::optional<blockInFront<T>> block;
    std::optional<lentVector<T>> behind; // the block's pieces after the stretch that stays
    if (staying)
      behind.emplace();
    else
      block.emplace(resultList, blockSize);
    std::size_t at = 0;
    // The pieces at the block's places from `at` on.
    const auto put = [&](const T* first, const T* last) {
      if (block) return block->put(first, last);
      if (at < inPlace) first += std::min<std::size_t>(inPlace - at, static_cast<std::size_t>(last - first));
      (*behind)->insert((*behind)->end(), first, last);
    };
    std::size_t to = settled.size();
    const auto putSingles = [&](std::size_t from) { // settled[from, to), last met first
      if (from == to) return;
      stretches.emplace_back(at, to - from);
      for (std::size_t k = to; k-- > from; ++at) put(&settled[k], &settled[k] + 1);
      to = from;
    };
    for (std::size_t w = waiting.size(); w-- > 0;) {
      putSingles(waiting[w].after);
      blockRuns.emplace_back(at, waiting[w].run);
      const auto [first, last] = take(waiting[w].run);
      put(first, last);
      at += waiting[w].run.size;
    }
    putSingles(0);
    if (block) block->close();
    if (behind) source.passTo(resultList, from, stretch.end, **behind);
  }
  for (auto& [begin, size] : stretches) form(resultList, begin, size, blockRuns);
  // The nearest the back first. The waiting runs came in list order: often the list is only to be
  // turned round.
  const auto nearerBack = [](const auto& a, const auto& b) { return a.first > b.first; };
  if (!std::is_sorted(blockRuns.begin(), blockRuns.end(), nearerBack)) {
    std::reverse(blockRuns.begin(), blockRuns.end());
    if (!std::is_sorted(blockRuns.begin(), blockRuns.end(), nearerBack))
      std::sort(blockRuns.begin(), blockRuns.end(), nearerBack);
  }
  const std::size_t behind = resultList.size() - blockSize;
  for (auto& [begin, run] : blockRuns) {
    run.fromBack = blockSize - begin - run.size + behind;
    resultRuns.push_back(run);
  }
  settled.clear();
  waiting.clear();
}

} // namespace

isle _reduceIsle_undo(eUndoSource& undo, isle&& i) {
  _reduceIsle_undo_inPlace(undo, i);
  return i;
}

void _reduceIsle_undo_inPlace(eUndoSource& undo, isle& i) {
  if (i.isConflict()) return;
  // Without pieces there is nothing to reduce: the result is the empty isle, without runs. (A
  // forced unification whose isle holds nothing else comes here after every binding.)
  if (i.variables.empty() && i.oneofs.empty() && i.objectSelectors.empty()) {
    i.variableRuns.clear();
    i.oneofRuns.clear();
    i.mergeRuns.clear();
    return;
  }
  // Taken apart as the three nested recursions would: all pieces off, then reduced back in,
  // object selectors first, each list from its last element to its first. A piece settled since
  // its last reduction would be put back unchanged in front: such pieces wait in a block that
  // goes in front as one before the next piece that is reduced for real. A settled run of a list
  // that still holds joins the waiting block whole, without its pieces being looked at; single
  // settled pieces of the block become runs.
  // Taken over and read; a block that stays unchanged may pass to the result in place. A search
  // step's list may share its array with the working isle's: such an array is only read.
  takenList<tci::oneofList> oneofs(std::move(i.oneofs));
  takenList<eTypeMetaVariableInfoSet::set> variables(std::move(i.variables));
  const std::vector<tci::objSel> selectors = std::move(i.objectSelectors);
  const tci::runList variableRuns = std::move(i.variableRuns);
  const tci::runList oneofRuns = std::move(i.oneofRuns);
  // The result is built in the isle itself, from empty lists.
  isle& result = i;
  result.oneofs.clear();
  result.variables.clear();
  result.objectSelectors.clear();
  result.variableRuns.clear();
  result.oneofRuns.clear();
  result.mergeRuns.clear();
  // Settled pieces are counted in one sum, added before the next piece reduced for real and at
  // the end: the budget is met at the same piece, as passing over settled pieces changes nothing.
  // A run kept whole counts as one settled piece.
  std::uint64_t settledWork = 0;
  const auto countSettled = [&] {
    countReductionWork(settledWork);
    settledWork = 0;
  };
  for (std::size_t k = selectors.size(); k-- > 0;) {
    countReductionWork(pieceWork);
    _reduceIsle_objectSelector_inPlace(undo, selectors[k].term, selectors[k].objectType,
                                       selectors[k].selector, selectors[k].memberType, result);
  }

  // Each list is taken apart and built again only when it has pieces: a small isle often has
  // none of one kind.
  if (!variables.empty()) {
    lentVector<eTypeMetaVariableInfo*> lentSettledVariables;
    std::vector<eTypeMetaVariableInfo*>& settledVariables =
        *lentSettledVariables; // in the order they were met
    // Room for a small isle's pieces at once; a large isle's settled pieces mostly wait in runs, and
    // room for all of them would be memory taken and given back at every reduction.
    settledVariables.reserve(std::min(variables.size(), lentVector<eTypeMetaVariableInfo*>::largest));
    std::vector<waitingRun> waitingVariables;
    // The effective variables of the result and of the waiting pieces carry this mark, while known;
    // the runs among them are stamped covered instead, and a run that one of the marked variables
    // belongs to is stamped hit.
    std::uint64_t present = 0;
    const auto markOne = [&](eTypeMetaVariableInfo* m) {
      eTypeMetaVariableInfo* e = vs::_effective_var(m);
      e->setMark(present);
      if (runRecord* r = eTypeMetaVariableInfo::tryGetRun(e->memberRun())) r->hit = present;
    };
    const auto markPresent = [&] {
      present = eTypeMetaVariableInfo::newMarkToken();
      for (const waitingRun& w : waitingVariables)
        if (runRecord* r = eTypeMetaVariableInfo::tryGetRun(w.run.token)) r->covered = present;
      // The result's runs that hold, as [begin, end) in list order.
      std::vector<std::pair<std::size_t, std::size_t>> held;
      const std::size_t size = result.variables.size();
      for (const tci::settledRun& run : result.variableRuns)
        if (settledRuns::holds(run, result.variables)) {
          eTypeMetaVariableInfo::tryGetRun(run.token)->covered = present;
          const std::size_t begin = settledRuns::beginOf(run, size);
          held.emplace_back(begin, begin + run.size);
        }
      std::sort(held.begin(), held.end());
      // Read through the const list: the isle may be a lent array's borrower.
      const tci::variableSet& resultVariables = result.variables;
      std::size_t k = 0;
      for (const auto& [begin, end] : held) {
        for (; k < begin; ++k) markOne(resultVariables[k]);
        k = end;
      }
      for (; k < size; ++k) markOne(resultVariables[k]);
      for (eTypeMetaVariableInfo* m : settledVariables) markOne(m);
    };
    const auto isPresent = [&](eTypeMetaVariableInfo* v) {
      if (v->isMarked(present)) return true;
      const runRecord* r = eTypeMetaVariableInfo::tryGetRun(v->memberRun());
      return r && r->held && r->covered == present;
    };
    unchangedStretch unchanged{variables.size()};
    // The block ends before the piece `from`; the next one ends before the piece before it.
    const auto putVariablesInFront = [&](std::size_t from) {
      putBlockInFront(settledVariables, waitingVariables, variables, unchanged, from, result.variables,
                      result.variableRuns, settledRuns::formVariableRuns);
      unchanged = unchangedStretch{from == 0 ? 0 : from - 1};
    };
    std::size_t nextRun = 0; // of the list's runs, the nearest the back first
    for (std::size_t k = variables.size(); k-- > 0;) {
      if (result.isConflict()) break;
      if (const tci::settledRun* ending = runEndingAt(variableRuns, nextRun, variables.size(), k)) {
        const tci::settledRun& run = *ending;
        if (settledRuns::holds(run, variables)) {
          if (present == 0) markPresent();
          // A variable of the run that is present already would be dropped: then the run's
          // pieces are looked at one by one.
          runRecord* record = eTypeMetaVariableInfo::tryGetRun(run.token);
          if (record->hit != present) {
            settledWork += settledPieceWork;
            record->covered = present;
            waitingVariables.push_back(waitingRun{run, settledVariables.size()});
            k = settledRuns::beginOf(run, variables.size());
            continue;
          }
        }
      }
      eTypeMetaVariableInfo* v = variables[k];
      if (reductionStamps::isSettledVariable(v)) {
        settledWork += settledPieceWork;
        if (present == 0) markPresent();
        if (!isPresent(v)) {
          markOne(v);
          settledVariables.push_back(v);
        } else {
          unchanged = unchangedStretch{k}; // dropped: the stretch begins again below it
        }
        continue;
      }
      countSettled();
      countReductionWork(pieceWork);
      putVariablesInFront(k + 1);
      _reduceIsle_variableConstraints_inPlace(undo, v, result);
      present = 0;
      if (!result.isConflict() && !v->_tryGetType()) reductionStamps::noteReducedVariable(v);
    }
    if (!result.isConflict()) putVariablesInFront(0);
  }

  if (!oneofs.empty()) {
    lentVector<tci::oneof> lentSettledOneofs;
    std::vector<tci::oneof>& settledOneofs = *lentSettledOneofs; // in the order they were met
    settledOneofs.reserve(std::min(oneofs.size(), lentVector<tci::oneof>::largest));
    std::vector<waitingRun> waitingOneofs;
    lentVector<const eTree::memberAndTypeInstance*> refiltered; // each open one-of's candidates in turn
    unchangedStretch unchanged{oneofs.size()};
    // The block ends before the piece `from`; the next one ends before the piece before it.
    const auto putOneofsInFront = [&](std::size_t from) {
      putBlockInFront(settledOneofs, waitingOneofs, oneofs, unchanged, from, result.oneofs, result.oneofRuns,
                      settledRuns::formOneofRuns);
      unchanged = unchangedStretch{from == 0 ? 0 : from - 1};
    };
    std::size_t nextRun = 0;
    for (std::size_t k = oneofs.size(); k-- > 0;) {
      if (result.isConflict()) break;
      if (const tci::settledRun* ending = runEndingAt(oneofRuns, nextRun, oneofs.size(), k)) {
        const tci::settledRun& run = *ending;
        if (settledRuns::holds(run, oneofs)) {
          settledWork += settledPieceWork;
          waitingOneofs.push_back(waitingRun{run, settledOneofs.size()});
          k = settledRuns::beginOf(run, oneofs.size());
          continue;
        }
      }
      const tci::oneof& o = oneofs[k];
      if (reductionStamps::isSettledOneof(o)) {
        settledWork += settledPieceWork;
        settledOneofs.push_back(o);
        continue;
      }
      countSettled();
      countReductionWork(pieceWork);
      candidateList& candidates = *refiltered;
      refilterOneof_keepOne_into(o, candidates);
      if (candidates.size() != 1) {
        // Still open: it goes back in front, as the waiting block does.
        tci::oneof kept{o.namedTerm,
                        o.term,
                        o.name,
                        o.type,
                        tci::candidateSet(candidates),
                        narrowedOrigin(o.origin, o.candidates, candidates)};
        kept.candidatesFixed = o.candidatesFixed;
        reductionStamps::noteFilteredOneof(kept);
        settledOneofs.push_back(std::move(kept));
        unchanged = unchangedStretch{k}; // changed: it goes behind the stretch below it
        continue;
      }
      putOneofsInFront(k + 1);
      // Read again: the put may have moved the pieces still to be read aside.
      const tci::oneof& reduced = oneofs[k];
      _reduceOneof_inPlace(undo, reduced.namedTerm, reduced.term, reduced.name, reduced.type, candidates,
                           result);
    }
    if (!result.isConflict()) putOneofsInFront(0);
  }
  // The runs grow as they last, so that a long isle is passed over in few blocks.
  if (!result.isConflict()) {
    settledWork += settledRuns::joinVariableRuns(result.variables, result.variableRuns);
    settledWork += settledRuns::joinOneofRuns(result.oneofs, result.oneofRuns);
  }
  countSettled();
}

isle _reduceIsle_subType(literalSubtype flag, const cursor& position, const eTypeExpression* sub,
                         const eTypeExpression* super, isle&& i) {
  eUndoSource kept(eUndoSource::forGood); // never sent: the reduction's changes stay
  _reduceIsle_subtype_inPlace(flag, kept, position, sub, super, i);
  return i;
}

isle _reduceIsle_subtype_undo(literalSubtype flag, eUndoSource& undo, const cursor& position,
                              const eTypeExpression* sub, const eTypeExpression* super, isle&& i) {
  _reduceIsle_subtype_inPlace(flag, undo, position, sub, super, i);
  return i;
}

void _reduceIsle_subtype_inPlace(literalSubtype flag, eUndoSource& undo, const cursor& position,
                                 const eTypeExpression* sub, const eTypeExpression* super, isle& i) {
  if (i.isConflict()) return;
  reduceSubtype1(flag, undo, position, unfoldTop(sub), unfoldTop(super), i);
}

isle _mustUnify_isle(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                     const eTypeExpression* b, isle&& i) {
  _mustUnify_inPlace(undo, position, a, b, i);
  return i;
}

namespace {

// A forced unification whose reduction of the isle waits for the end of reduceOnceAfter's steps:
// the place and type a name conflict of that reduction is given.
struct deferredReduction {
  bool deferring = false;
  bool pending = false;
  cursor position{};
  const eTypeExpression* type = nullptr;
};

deferredReduction& deferred() {
  static deferredReduction d;
  return d;
}

} // namespace

void reduceOnceAfter(eUndoSource& undo, isle& i, const std::function<void()>& steps) {
  deferredReduction& d = deferred();
  // Put back however the steps end: a reduction budget exceeded leaves by an exception.
  struct restore {
    deferredReduction& d;
    const deferredReduction outer;
    ~restore() { d = outer; }
  } restoreOuter{d, d};
  d = deferredReduction{true};
  steps();
  const deferredReduction made = d;
  // The reduction left to here, and those nested in it, reduce at once.
  d = deferredReduction{};
  if (!made.pending || i.isConflict()) return;
  eTree::deepStack::call([&] { _reduceIsle_undo_inPlace(undo, i); });
  maybeChangeConflict(made.position, made.type, i);
}

void _mustUnify_inPlace(eUndoSource& undo, const cursor& position, const eTypeExpression* a,
                        const eTypeExpression* b, isle& i) {
  if (i.isConflict()) return;
  // The unification lists what it bound in a lent vector, given back once the bindings are added.
  lentVector<eTypeMetaVariableInfo*> listed;
  std::optional<typeUnification::boundVariables> bound =
      typeUnification::tryUnify(undo, a, b, std::move(*listed));
  if (!bound) return tci::failIsle(i, tcs::_mk_typeMismatchCD(position, a, b));
  countReductionWork(pieceWork);
  tci::_addBindings_inPlace(undo, *bound, i);
  *listed = std::move(*bound);
  if (deferredReduction& d = deferred(); d.deferring) {
    d.pending = true;
    d.position = position;
    d.type = a;
    return;
  }
  // The re-reduction can come back here through nested forced unifications.
  eTree::deepStack::call([&] { _reduceIsle_undo_inPlace(undo, i); });
  maybeChangeConflict(position, a, i);
}

isle _mustUnify_isle_info(eUndoSource& undo, const cursor& position, eTypeMetaVariableInfo* v,
                          const eTypeExpression* type, isle&& i) {
  _mustUnify_info_inPlace(undo, position, v, type, i);
  return i;
}

void _mustUnify_info_inPlace(eUndoSource& undo, const cursor& position, eTypeMetaVariableInfo* v,
                             const eTypeExpression* type, isle& i) {
  _mustUnify_inPlace(undo, position, v->_mk_type(), type, i);
}

isle _reduceIsle_variableConstraints(eUndoSource& undo, eTypeMetaVariableInfo* v, isle&& i) {
  _reduceIsle_variableConstraints_inPlace(undo, v, i);
  return i;
}

void _reduceIsle_variableConstraints_inPlace(eUndoSource& undo, eTypeMetaVariableInfo* v, isle& i) {
  if (i.isConflict()) return;
  if (const eTypeExpression* binding = v->_tryGetType())
    return reduceVariableType(undo, v, eTree::eTools::_getEffectiveType(binding), tci::storedLowerBounds(v),
                              tci::storedUpperBounds(v), i);
  // The stored lists, read in place: stored lists never change, so a reduction that stores new
  // bounds for v leaves the pairs still to try as they were read here.
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  for (const tci::bound* l : lower)
    for (const tci::bound* u : upper) {
      if (u->literal != literalSubtype::normal) continue;
      if (tryReduceSameBoundType(undo, v, l->position, l->type, u->type, i)) return;
    }
  tci::_addVariablesConstraints_inPlace(undo, v, i);
}

} // namespace cvx::compiler::typeConstraint
