// Isle resolution: a depth-first search over the choices an isle still holds (the best one-of,
// else a variable with bounds), each applied by the reduction under an undo source of its own
// that is sent when the search backtracks past it. The first path that empties the isle wins;
// otherwise the first conflict met is reported once. A search that takes more than its budget
// of steps ends as if every path had failed, with one line in the diagnostic log.
#include "cvxc/Support/decimalText.h"
#include "cvxc/TypeAnalysis/isleStepLending.h"
#include "cvxc/TypeAnalysis/listRestore.h"
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/TypeAnalysis/settledRuns.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>

namespace cvx::compiler::typeConstraint {
namespace {

namespace tci = typeConstraintIsle;
namespace tcs = typeConstraintSupport;
using eTree::as;
using eTree::is;
using TE = eTypeExpression;

struct searchContext {
  std::uint64_t budget;
  std::uint64_t steps = 0;
  bool exhausted = false;
  // The isles whose whole search failed, as their texts. Choices in one part of an isle often
  // leave another part as it was: when that part fails, the search would try it again under
  // every combination of the choices before it. Met again, such an isle fails at once.
  std::unordered_set<std::u16string> failed;
  // The lasting counts of the variables of the isles being searched whose texts are not made
  // yet, one block per isle (see search).
  std::vector<eTypeMetaVariableInfo::lastingCounts> kept;
};

// Isles up to this many pieces are remembered when they fail; the text of a larger one would
// cost more than the searches it saves.
constexpr std::size_t rememberedIsleSize = 64;

bool isRemembered(const isle& i) {
  return i.oneofs.size() + i.variables.size() + i.objectSelectors.size() <= rememberedIsleSize;
}

std::optional<tci::bound> mostSpecial(const tci::bound& a, const tci::bound& b) {
  if (tcs::isSubType(literalSubtype::normal, a.type, b.type)) return a;
  if (tcs::isSubType(literalSubtype::normal, b.type, a.type)) return b;
  return std::nullopt;
}

std::optional<tci::bound> singleUpper(tci::boundsView upper) {
  if (upper.empty()) return std::nullopt;
  // Chosen from the last towards the first, as the nested definition combines them.
  std::optional<tci::bound> chosen = upper.back();
  for (std::size_t k = upper.size() - 1; k-- > 0 && chosen;) chosen = mostSpecial(upper[k], *chosen);
  return chosen;
}

// The candidate types of a variable with bounds, with the cursor of their constraint.
std::vector<std::pair<const eTypeExpression*, cursor>>
candidateTypes(eTypeMetaVariableInfo* v, tci::boundsView lower, tci::boundsView upper) {
  std::vector<std::pair<const eTypeExpression*, cursor>> types;
  if (!lower.empty()) {
    tci::_tryGetBoundsConstraintsSolution_nd(v, lower, upper, [&](const eTypeExpression* type) {
      types.emplace_back(type, lower.front().position);
      return true;
    });
    return types;
  }
  if (std::optional<tci::bound> single = singleUpper(upper))
    if (!tci::_tryGetConflict_test_type(v, single->type)) types.emplace_back(single->type, single->position);
  return types;
}

bool sameOneof(const tci::oneof& a, const tci::oneof& b) {
  return a.namedTerm == b.namedTerm && a.term == b.term && a.name == b.name && a.type == b.type &&
         a.filteredAt == b.filteredAt && a.filterReads == b.filterReads && a.candidates == b.candidates;
}

bool sameSelector(const tci::objSel& a, const tci::objSel& b) {
  return a.term == b.term && a.objectType == b.objectType && a.selector == b.selector &&
         a.memberType == b.memberType;
}

// What turns the isle after a step back into the working isle before it, with its lists lent to
// the step (see tryStep).
struct isleRestore {
  isleStepLending::stepLending<tci::oneof> oneofs;
  isleStepLending::stepLending<eTypeMetaVariableInfo*> variables;
  listRestore::restore<tci::objSel> selectors;
  settledRuns::runsRestore variableRuns;
  settledRuns::runsRestore oneofRuns;

  // Lends the isle's one-ofs and variables.
  explicit isleRestore(isle& lent) : oneofs(lent.oneofs), variables(lent.variables) {}
  // Puts the step's result in place of the working isle: what it changed in the lists it borrowed
  // is undone from their journals, or from their difference (see stepLending), the rest from what
  // changed in them.
  void replaceBy(isle& current, isle&& next) {
    // A failed isle is only reported: its empty lists are not compared.
    if (!next.isConflict()) {
      oneofs.settle(next.oneofs, current.oneofRuns, next.oneofRuns, sameOneof);
      variables.settle(next.variables, current.variableRuns, next.variableRuns,
                       [](eTypeMetaVariableInfo* a, eTypeMetaVariableInfo* b) { return a == b; });
    }
    selectors = listRestore::restoreOf(current.objectSelectors, next.objectSelectors, sameSelector);
    variableRuns = settledRuns::restoreOf(current.variableRuns, next.variableRuns);
    oneofRuns = settledRuns::restoreOf(current.oneofRuns, next.oneofRuns);
    current = std::move(next);
  }
  void undo(isle& current) {
    current.conflict.reset();
    oneofs.takeBack(current.oneofs);
    variables.takeBack(current.variables);
    listRestore::apply(current.objectSelectors, selectors);
    settledRuns::apply(current.variableRuns, variableRuns);
    settledRuns::apply(current.oneofRuns, oneofRuns);
  }
};

// Changes the runs and returns how to take the change back.
template <class Change> settledRuns::runsRestore runsChange(tci::runList& runs, Change change) {
  const tci::runList before = runs;
  change(runs);
  return settledRuns::restoreOf(before, runs);
}

// The isle a step starts from, with the given one-ofs and variables, and copies of the rest.
isle copyForStep(const isle& i, tci::oneofList oneofs, tci::variableSet variables) {
  return isle{i.conflict,     std::move(oneofs), std::move(variables), i.objectSelectors,
              i.variableRuns, i.oneofRuns,       i.mergeRuns};
}

// A copy of the small isle's variables with room in front, where the step puts the variables its
// unification binds before it reduces the isle (without the room, the first of them would copy
// the whole list again).
tci::variableSet variablesForStep(const isle& i) {
  constexpr std::size_t roomInFront = 16;
  return tci::variableSet(i.variables, roomInFront);
}

// Isles up to this many pieces are kept whole while a step's result is searched: a copy of a
// small isle costs less than finding what a step changed. A deep search of a long isle keeps
// only the changes at each level, not a copy of the isle.
constexpr std::size_t keptWholeIsleSize = 64;

bool isKeptWhole(const isle& i) {
  return i.oneofs.size() + i.variables.size() + i.objectSelectors.size() <= keptWholeIsleSize;
}

bool searchAll(isle& i, searchContext& context);

// True when a path empties the isle (the search commits to it). On false the isle is as it came,
// but for the records and tests its variables gained, which no undo takes back.
//
// The failure key is the isle's text as it came. Most searches succeed and never need it, so it
// is made only when there is a failed isle to look up, or else once the search has failed: then
// from the isle as it is again, with each variable's records and tests counted as they came.
bool search(isle& i, searchContext& context) {
  if (i.isConflict() || tci::isEmpty_isle(i) || !isRemembered(i)) return searchAll(i, context);
  std::optional<std::u16string> key;
  if (!context.failed.empty()) {
    key = traceTypeConstraint::isleText(i);
    if (context.failed.contains(*key)) return false;
  }
  const std::size_t keptFrom = context.kept.size();
  const std::uint64_t testRemovals = eTypeMetaVariableInfo::testRemovals();
  // Read through the const list: the isle may be a lent array's borrower.
  if (!key)
    for (const eTypeMetaVariableInfo* v : std::as_const(i.variables)) context.kept.push_back(v->lasting());
  const bool solved = searchAll(i, context);
  // A search cut short by the budget proves nothing.
  const bool proved = !solved && !context.exhausted;
  // A removal of tests since leaves the text as it came unknown: the failure is not remembered.
  if (proved && !key && testRemovals == eTypeMetaVariableInfo::testRemovals())
    key = traceTypeConstraint::isleText(
        i, std::span(context.kept).subspan(keptFrom, context.kept.size() - keptFrom));
  context.kept.resize(keptFrom);
  if (proved && key) context.failed.insert(*std::move(key));
  return solved;
}

bool searchAll(isle& i, searchContext& context) {
  if (i.isConflict()) {
    maybeSetConflict_cd(*i.conflict);
    return false;
  }
  if (tci::isEmpty_isle(i)) return true;
  if (++context.steps > context.budget) {
    context.exhausted = true;
    return false;
  }
  traceTypeConstraint::traceIsle(u"Resolve Isle", i);
  const auto descend = [&](isle& next) {
    bool solved = false;
    eTree::deepStack::call([&] { solved = search(next, context); });
    return solved;
  };
  // Tries the step on the isle without the chosen piece; false leaves that isle as it was. A
  // small isle is kept whole while the step's result is searched, and put back as it was; a larger
  // one keeps only what turns the result back into it, which grows with the change.
  const auto tryStep = [&](const auto& step) {
    eUndoSource undo;
    if (isKeptWhole(i)) {
      isle before = std::move(i);
      i = step(undo, copyForStep(before, tci::oneofList::sharing(before.oneofs), variablesForStep(before)));
      if (descend(i)) return true;
      i = std::move(before);
    } else {
      // The one-ofs and variables are lent to the step, which writes in their arrays.
      isleRestore back(i);
      back.replaceBy(i, step(undo, copyForStep(i, back.oneofs.borrower(), back.variables.borrower())));
      if (descend(i)) return true;
      back.undo(i);
    }
    undo.sendAction();
    return false;
  };
  if (std::optional<std::size_t> choice = tci::_tryGetBestOneofIndex(i)) {
    // Read through the const list: the isle may be a lent array's borrower, and erasing near an
    // end writes little.
    const auto at = std::as_const(i.oneofs).begin() + static_cast<std::ptrdiff_t>(*choice);
    const tci::oneof o = std::move(*at);
    i.oneofs.erase(at);
    settledRuns::runsRestore runsBack = runsChange(i.oneofRuns, [&](tci::runList& runs) {
      settledRuns::oneofErased(runs, *choice, i.oneofs.size() + 1, i.oneofs);
    });
    for (const eTree::memberAndTypeInstance* candidate : o.candidates) {
      if (context.exhausted) break;
      traceTypeConstraint::traceOneOf(o.type, candidate);
      if (tryStep([&](eUndoSource& undo, isle rest) {
            return _reduceSingleOneof(undo, o.namedTerm, o.term, o.type, candidate, std::move(rest));
          }))
        return true;
    }
    i.oneofs.insert(std::as_const(i.oneofs).begin() + static_cast<std::ptrdiff_t>(*choice), o);
    settledRuns::apply(i.oneofRuns, runsBack);
  } else if (std::optional<std::size_t> choice = tci::_tryGetBoundedVariableIndex(i)) {
    // Read through the const list: the isle may be a lent array's borrower.
    const auto at = std::as_const(i.variables).begin() + static_cast<std::ptrdiff_t>(*choice);
    eTypeMetaVariableInfo* variable = *at;
    const tci::boundsView lower = tci::storedLowerBounds(variable);
    const tci::boundsView upper = tci::storedUpperBounds(variable);
    i.variables.erase(at);
    settledRuns::runsRestore runsBack = runsChange(i.variableRuns, [&](tci::runList& runs) {
      settledRuns::variableErased(runs, *choice, i.variables.size() + 1);
    });
    i.mergeRuns.clear();
    traceTypeConstraint::traceBoundsVar(variable);
    for (const auto& [type, position] : candidateTypes(variable, lower, upper)) {
      if (context.exhausted) break;
      traceTypeConstraint::traceBounds(variable, type);
      if (tryStep([&](eUndoSource& undo, isle rest) {
            return _mustUnify_isle_info(undo, position, variable, type, std::move(rest));
          }))
        return true;
    }
    i.variables.insert(std::as_const(i.variables).begin() + static_cast<std::ptrdiff_t>(*choice), variable);
    settledRuns::apply(i.variableRuns, runsBack);
  } else if (auto related = tci::_tryGetRelatedVariableCursor(i)) {
    isle failed =
        isle::failed(conflictDescriptor::of(conflictDescriptor::Kind::underdeterminedtypecd, *related));
    return descend(failed);
  } else if (!i.objectSelectors.empty()) {
    // A member selected from an object whose type never became known cannot be typed.
    const cursor position = i.objectSelectors.front().selector->info->_getCursor();
    isle failed =
        isle::failed(conflictDescriptor::of(conflictDescriptor::Kind::underdeterminedtypecd, position));
    return descend(failed);
  } else {
    return true; // nothing left to choose: variables without bounds or relations are dropped
  }
  traceTypeConstraint::traceFailedIsle(i);
  return false;
}

// The type violates none of the variable's bounds and tests (as _tryGetConflict_variableConstraints
// finds no conflict), read from the variable's own lists without copying them.
bool fitsBoundsAndTests(eTypeMetaVariableInfo* v, const eTypeExpression* type) {
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  for (const tci::bound* b : lower)
    if (!tcs::isSubType(b->literal, b->type, type)) return false;
  for (const tci::bound* b : upper)
    if (!tcs::isSubType(b->literal, type, b->type)) return false;
  return !tci::_tryGetConflict_test_type(v, type);
}

// Places of an arrow type, as bits: argument k (below 63) is bit k, the result the top bit.
using placeSet = std::uint64_t;
constexpr std::uint32_t placeBits = 63;
constexpr placeSet resultPlace = placeSet{1} << placeBits;

// The arguments pairwise; those in `known` hold already and are passed over.
bool canUnifyList(eUndoSource& undo, eTree::eList<eTypeExpression> a, eTree::eList<eTypeExpression> b,
                  placeSet known = 0) {
  if (b.size() < a.size()) return false;
  for (std::uint32_t k = 0; k < a.size(); ++k)
    if ((k >= placeBits || !(known >> k & 1)) && !canUnify(undo, a[k], b[k])) return false;
  return true;
}

} // namespace

bool canUnify(eUndoSource& undo, const eTypeExpression* a, const eTypeExpression* b) {
  a = eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(a));
  b = eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(b));
  if (is<TE::typemetavariable>(a)) return true;
  if (is<TE::typemetavariable>(b)) return fitsBoundsAndTests(as<TE::typemetavariable>(b).info, a);
  if (is<TE::typeapplication>(a) && is<TE::typeapplication>(b)) {
    const auto& x = as<TE::typeapplication>(a);
    const auto& y = as<TE::typeapplication>(b);
    bool fits = false;
    eTree::deepStack::call([&] {
      fits = typeUnification::tryUnify_typeName2(x.name, y.name) &&
             canUnifyList(undo, x.parameters, y.parameters);
    });
    return fits;
  }
  return typeUnification::unifies(undo, a, b);
}

namespace {

// isPossibleInstanceType, passing over the places in `known`.
bool isPossibleInstance(const eTypeExpression* instance, const eTypeExpression* expected, placeSet known) {
  if (is<TE::typemetavariable>(expected)) return true;
  const bool instanceArrow = is<TE::arrowtype>(instance);
  const bool expectedArrow = is<TE::arrowtype>(expected);
  if (instanceArrow && expectedArrow) {
    const auto& x = as<TE::arrowtype>(instance);
    const auto& y = as<TE::arrowtype>(expected);
    eUndoSource trial;
    eTree::eList<eTypeExpression> xs, ys;
    const bool open = !x.arguments->_tryGetList(xs) || !y.arguments->_tryGetList(ys);
    const bool possible = (open || canUnifyList(trial, xs, ys, known)) &&
                          ((known & resultPlace) || canUnify(trial, x.returnType, y.returnType));
    trial.sendAction();
    return possible;
  }
  return !instanceArrow && !expectedArrow;
}

// The places of the one-of's expected arrow type that hold for every candidate it keeps, read
// from its last filter; none when that cannot be told. A place holds again when it was an open
// meta-variable then and has not changed since: its test reads only that variable (noted as
// self-contained then: its bounds name no meta-variable, it has no tests) and the candidate's
// type at the place. That needs
// every test of the filter to be on its own, then and now: then every place was open (nothing
// was bound in the trial between places), and now every candidate's type is fixed and every
// place tested again is an open meta-variable or a fixed type, so that no test binds anything.
placeSet knownPlaces(const tci::oneof& o) {
  if (o.placesOpenAt == 0) return 0;
  const auto& y = as<TE::arrowtype>(o.type);
  eTree::eList<eTypeExpression> ys;
  if (!y.arguments->_tryGetList(ys) || ys.size() > placeBits) return 0;
  placeSet known = 0;
  const auto look = [&](const eTypeExpression* place, placeSet bit) {
    if (as<TE::typemetavariable>(place).info->changedAt() <= o.placesOpenAt) {
      known |= bit;
      return true;
    }
    const eTypeExpression* now = eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(place));
    return is<TE::typemetavariable>(now) || reductionStamps::isFixedType(now);
  };
  for (std::uint32_t k = 0; k < ys.size(); ++k)
    if (!look(ys[k], placeSet{1} << k)) return 0;
  if (!look(y.returnType, resultPlace) || known == 0 || !o.candidatesFixed) return 0;
  return known;
}

// A place of the expected arrow type that the refilter tests again, made ready for every
// candidate: when the place is a meta-variable, its bounds are read and classified once. That
// holds only while no test binds anything, as in a refilter that passes over places.
class placeTest {
public:
  explicit placeTest(const eTypeExpression* place)
      : place_(place), unfolded_(eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(place))) {
    if (!is<TE::typemetavariable>(unfolded_)) return;
    variable_ = as<TE::typemetavariable>(unfolded_).info;
    eTypeMetaVariableInfo::boundList lower, upper;
    variable_->getBounds(lower, upper);
    for (const tci::bound* b : lower) lower_.push_back({b->literal, tcs::subtypeSide(b->type)});
    for (const tci::bound* b : upper) upper_.push_back({b->literal, tcs::subtypeSide(b->type)});
  }
  // As canUnify(undo, type, place).
  bool fits(eUndoSource& undo, const eTypeExpression* type) {
    if (!variable_) return canUnify(undo, type, place_);
    type = eTree::eTools::_removeBoxType(eTree::eTools::_unfoldSynonymType(type));
    if (is<TE::typemetavariable>(type)) return true;
    tcs::subtypeSide candidate(type);
    for (auto& [literal, side] : lower_)
      if (!tcs::isSubType(literal, side, candidate)) return false;
    for (auto& [literal, side] : upper_)
      if (!tcs::isSubType(literal, candidate, side)) return false;
    return !tci::_tryGetConflict_test_type(variable_, type);
  }

private:
  struct classifiedBound {
    tcs::literalSubtype literal;
    tcs::subtypeSide side;
  };
  const eTypeExpression* place_;
  const eTypeExpression* unfolded_;
  eTypeMetaVariableInfo* variable_ = nullptr;
  std::vector<classifiedBound> lower_, upper_;
};

// isPossibleInstance for a refilter that passes over the places in `known` (knownPlaces), with
// the places it tests again made ready once for all candidates.
class knownPlacesFilter {
public:
  knownPlacesFilter(const TE::arrowtype& expected, placeSet known) {
    expected.arguments->_tryGetList(places_);
    for (std::uint32_t k = 0; k < places_.size(); ++k)
      tests_.emplace_back(known >> k & 1 ? std::nullopt : std::optional<placeTest>(places_[k]));
    if (!(known & resultPlace)) result_.emplace(expected.returnType);
  }
  bool isPossible(const eTypeExpression* instance) {
    if (!is<TE::arrowtype>(instance)) return false;
    const auto& x = as<TE::arrowtype>(instance);
    eUndoSource trial;
    eTree::eList<eTypeExpression> xs;
    const bool possible = (!x.arguments->_tryGetList(xs) || argumentsFit(trial, xs)) &&
                          (!result_ || result_->fits(trial, x.returnType));
    trial.sendAction();
    return possible;
  }

private:
  bool argumentsFit(eUndoSource& trial, eTree::eList<eTypeExpression> xs) {
    if (places_.size() < xs.size()) return false;
    for (std::uint32_t k = 0; k < xs.size(); ++k)
      if (tests_[k] && !tests_[k]->fits(trial, xs[k])) return false;
    return true;
  }
  eTree::eList<eTypeExpression> places_;
  std::vector<std::optional<placeTest>> tests_;
  std::optional<placeTest> result_;
};

} // namespace

bool isPossibleInstanceType(const eTypeExpression* instance, const eTypeExpression* expected) {
  return isPossibleInstance(instance, expected, 0);
}

candidateList _refilterOneof_keepOne(const tci::oneof& o) {
  candidateList kept;
  refilterOneof_keepOne_into(o, kept);
  return kept;
}

void refilterOneof_keepOne_into(const tci::oneof& o, candidateList& kept) {
  const placeSet known = knownPlaces(o);
  if (known == 0 || o.candidates.size() <= 1) {
    kept.assign(o.candidates.begin(), o.candidates.end());
    return removeImpossibleInstances_keepOne_inPlace(o.type, kept, o.origin);
  }
  knownPlacesFilter filter(as<TE::arrowtype>(o.type), known);
  kept.clear();
  for (const eTree::memberAndTypeInstance* c : o.candidates)
    if (filter.isPossible(c->type)) kept.push_back(c);
  if (kept.empty()) kept.push_back(o.candidates.front());
}

candidateList
_removeImpossibleInstances_keepOne(const eTypeExpression* expected,
                                   std::span<const eTree::memberAndTypeInstance* const> candidates) {
  candidateList kept(candidates.begin(), candidates.end());
  removeImpossibleInstances_keepOne_inPlace(expected, kept);
  return kept;
}

void removeImpossibleInstances_keepOne_inPlace(const eTypeExpression* expected, candidateList& candidates,
                                               candidateListOrigin origin) {
  if (candidates.size() <= 1) return;
  const eTree::memberAndTypeInstance* first = candidates.front();
  // Accelerate the operators: their candidates are told apart by the domains at their places.
  if (!keepPossibleInstances_byOperandKinds(expected, candidates, origin)) {
    auto kept = candidates.begin();
    for (const eTree::memberAndTypeInstance* c : candidates)
      if (isPossibleInstanceType(c->type, expected)) *kept++ = c;
    candidates.erase(kept, candidates.end());
  }
  if (candidates.empty()) candidates.push_back(first);
}

namespace {
std::uint64_t& stepsOfLastSearch() {
  static std::uint64_t steps = 0;
  return steps;
}
} // namespace

std::uint64_t lastSearchSteps() {
  return stepsOfLastSearch();
}

isle _resolveIsle2(const isle& i, std::uint64_t budget) {
  clearConflictDB();
  searchContext context{budget, 0, false, {}, {}};
  struct recordSteps {
    searchContext& context;
    ~recordSteps() { stepsOfLastSearch() = context.steps; }
  } record{context};
  isle working = i;
  // The whole isle is searched without a failure key: no later search of this context would
  // look it up, and the key's text is the dearest part of a short search.
  if (searchAll(working, context)) {
    clearConflictDB();
    return isle::working({}, {}, {});
  }
  if (context.exhausted)
    traceTypeConstraint::logLine(u"Type analysis: the search of an isle ended after " + decimalText(budget) +
                                 u" steps");
  if (std::optional<conflictDescriptor> recorded = recordedConflict()) return isle::failed(*recorded);
  return i;
}

void resolveIsle(const isle& i) {
  maybeReportConflict(_resolveIsle2(_reduceIsle(isle(i))));
}

} // namespace cvx::compiler::typeConstraint
