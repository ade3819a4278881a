// The walk of phase 10 over a clause body in normal form. Every term is walked from the values
// before it; a term that can never succeed gives the unreachable value; alternatives start from
// the same values and are joined. Conjunction spines and disjunction chains are walked in loops.

#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <vector>

namespace cvx::compiler::bindAnalysis2 {

namespace {

analysisValues unreachableValue() {
  analysisValues values;
  values.unreachable = true;
  return values;
}

bool cannotSucceed(const cutMode::mode& mode) {
  return !mode.SucceedPreCut && !mode.SucceedPostCut;
}

// The walk asks only which outcomes a term has: those stored are read without making the mode
// they were stored from (its cursors) again.
bool cannotSucceed(cutMode::outcomes outcomes) {
  return !outcomes.has(cutMode::outcomes::SucceedPreCut) && !outcomes.has(cutMode::outcomes::SucceedPostCut);
}

// Whether control can never leave a leaf (a location or constant, most arguments) normally: its
// mode is a procedure's unless its information already stores one. Nothing is stored here: a
// leaf's mode depends on its information alone, so a later reader calculates the same mode (and
// stores it) when it asks.
bool leafCannotSucceed(const eTerm* term, const eTermInfo* leaf) {
  if (!leaf) return cannotSucceed(*eTools::_viewCutMode_eTerm(term));
  const std::optional<cutMode::outcomes> stored = leaf->_tryGetCutModeOutcomes();
  return stored && cannotSucceed(*stored);
}

// Whether control can never leave the term normally, from the outcomes stored in `info` (the
// term's own information, or null to have it looked up), else from its cut mode.
bool formulaCannotSucceed(const eTerm* term, const eFormulaInfo* info) {
  if (!info) info = eTools::_tryGetTermInfo(term);
  if (info)
    if (const std::optional<cutMode::outcomes> stored = info->_tryGetCutModeOutcomes())
      return cannotSucceed(*stored);
  // Calculated (and stored) without making a view of the mode: only its outcomes are read.
  return cannotSucceed(eTools::_getCutModeOutcomes_eTerm(term));
}

// Whether control can never leave the term normally, from its cut mode.
bool termCannotSucceed(const eTerm* term) {
  // A bind has no information of its own to keep a mode in: its mode is its value's, which is
  // kept (every bind would otherwise be calculated again on every walk).
  while (is<eTerm::bind>(term)) term = as<eTerm::bind>(term).value;
  // The commonest kinds hand over their information without the look-up by kind.
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
    return leafCannotSucceed(term, as<eTerm::location>(term).info);
  case eTerm::Kind::constant:
    return leafCannotSucceed(term, as<eTerm::constant>(term).info);
  case eTerm::Kind::andterm:
    return formulaCannotSucceed(term, as<eTerm::andterm>(term).info);
  case eTerm::Kind::orterm:
    return formulaCannotSucceed(term, as<eTerm::orterm>(term).info);
  case eTerm::Kind::termapplication:
    return formulaCannotSucceed(term, as<eTerm::termapplication>(term).info);
  default:
    return formulaCannotSucceed(term, nullptr);
  }
}

// The occurrence at the bottom of a chain of component locations and the path down to the part.
std::pair<eVariableInfo*, const pathCell*> splitFunctorComponent(const eLocation* location) {
  smallVector<const eLocation::functorcomponent*, 8> chain;
  location = eTools::_baseOfComponents(location, chain);
  const pathCell* path = nullptr;
  for (std::size_t k = chain.size(); k-- > 0;)
    path = currentRegion().make<pathCell>(
        pathCell{{chain[k]->functor->info->_getMemberDeclaration(), chain[k]->index}, path});
  return {location->info, path};
}

} // namespace

void clauseAnalysis::spoilSummary() {
  if (summarising_ == 0) return;
  ++spoils_;
  spoiled_ = true;
}

analysisValues clauseAnalysis::dropped() {
  spoilSummary();
  return unreachableValue();
}

void clauseAnalysis::bind_eTerm(const eTerm* term, analysisValues& values) {
  // Leaves (locations and constants, about a third of the terms walked) recurse no further: they
  // are walked here at once, and only terms with parts take a level of the deep stack.
  if (is<eTerm::location>(term)) {
    bind_eLocation(as<eTerm::location>(term).where, values);
    if (leafCannotSucceed(term, as<eTerm::location>(term).info)) values = dropped();
    return;
  }
  if (is<eTerm::constant>(term)) {
    if (leafCannotSucceed(term, as<eTerm::constant>(term).info)) values = dropped();
    return;
  }
  bind_eTermWithParts(term, values);
}

analysisValues clauseAnalysis::bind_eBody(const eTerm* body, cutMode::mode& mode) {
  analysisValues result;
  // Leaves and binds take the rule of their own (a bind's mode is its value's).
  if (is<eTerm::location>(body) || is<eTerm::constant>(body) || is<eTerm::bind>(body)) {
    bind_eTerm(body, result);
    mode = *eTools::_viewCutMode_eTerm(body);
    return result;
  }
  deepStack::call([&] {
    bind_eTerm1(body, result);
    mode = *eTools::_viewCutMode_eTerm(body);
    if (cannotSucceed(mode)) result = dropped();
  });
  return result;
}

void clauseAnalysis::bind_eTermWithParts(const eTerm* term, analysisValues& values) {
  deepStack::call([&] {
    bind_eTerm1(term, values);
    if (termCannotSucceed(term)) values = dropped();
  });
}

void clauseAnalysis::bind_eTerm_list(eList<eTerm> terms, analysisValues& values) {
  for (const eTerm* term : terms) bind_eTerm(term, values);
}

analysisValues clauseAnalysis::walkedFrom(const eTerm* term, const analysisValues& values) {
  analysisValues result = values;
  bind_eTerm(term, result);
  return result;
}

void clauseAnalysis::bind_eTerm1(const eTerm* term, analysisValues& values) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::literalmatch:
    return bind_eLocation(as<eTerm::literalmatch>(term).matched, values);
  case K::functormatch:
    return bind_eLocation(as<eTerm::functormatch>(term).matched, values);
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    bind_eLocation(t.value, values);
    const analysisValues start = values;
    const sharedStart shared(*this, start);
    analysisValues cases = unreachableValue();
    cases.best = start.best;
    cases.uses = start.uses;
    for (std::uint32_t k = t.cases.size(); k-- > 0;)
      cases = unionOf(walkedFrom(t.cases[k]->branch, start), cases);
    bind_eTerm(t.otherwise, values);
    values = unionOf(cases, values);
    return;
  }
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    if (!is<eBindingState::freebs>(eTools::_getEVariableInfo(t.where)->_getBindingStateBefore())) return;
    bind_eLocation(t.where, values);
    return bind_eTerm(t.value, values);
  }
  case K::unify:
    bind_eTerm(as<eTerm::unify>(term).left, values);
    return bind_eTerm(as<eTerm::unify>(term).right, values);
  case K::cutscope:
    return bind_eTerm(as<eTerm::cutscope>(term).goal, values);
  case K::andterm: {
    // The conjunctions nested in this one either way: the parts that are no conjunction in source
    // order, each from the values after the one before; every inner conjunction is filtered once
    // both of its parts are done, as its own walk would filter it (this one is filtered by the
    // caller).
    struct walked {};
    eTools::walkNestedLinks<eTerm::andterm>(
        term,
        [&](const eTerm* part) {
          bind_eTerm(part, values);
          return walked{};
        },
        [&](const eTerm::andterm& link, walked, walked) {
          if (&link != &as<eTerm::andterm>(term) && formulaCannotSucceed(&link, link.info))
            values = dropped();
          return walked{};
        });
    return;
  }
  case K::orterm: {
    // Every alternative from the same values, left to right; then the joins from the last one,
    // each inner disjunction filtered as its own walk would be.
    const analysisValues start = values;
    const sharedStart shared(*this, start);
    smallVector<const eTerm*, 8> chain;
    const eTerm* rest = term;
    for (; is<eTerm::orterm>(rest); rest = as<eTerm::orterm>(rest).right) chain.push_back(rest);
    std::vector<analysisValues> lefts;
    for (const eTerm* node : chain) lefts.push_back(walkedFrom(as<eTerm::orterm>(node).left, start));
    bind_eTerm(rest, values);
    for (std::size_t k = chain.size(); k-- > 0;) {
      if (k + 1 < chain.size() && formulaCannotSucceed(chain[k + 1], as<eTerm::orterm>(chain[k + 1]).info))
        values = dropped();
      values = unionOf(lefts[k], values);
    }
    return;
  }
  case K::notterm: {
    const sharedStart shared(*this, values);
    walkedFrom(as<eTerm::notterm>(term).goal, values);
    return;
  }
  case K::ifthenelseterm:
    return bind_ifThenElse(as<eTerm::ifthenelseterm>(term), values);
  case K::foreachterm:
    return bind_forEach(as<eTerm::foreachterm>(term), values);
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const analysisValues start = values;
    const sharedStart shared(*this, start);
    const analysisValues body = walkedFrom(t.goal, start);
    bind_eLocation(t.error, values);
    bind_eTerm(t.handler, values);
    values = unionOf(body, values);
    return;
  }
  case K::finallyterm:
    bind_eTerm(as<eTerm::finallyterm>(term).goal, values);
    return bind_eTerm(as<eTerm::finallyterm>(term).always, values);
  case K::location:
    return bind_eLocation(as<eTerm::location>(term).where, values);
  case K::objectselectorapplication:
    return bind_eTerm(as<eTerm::objectselectorapplication>(term).object, values);
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    bind_eTerm(t.applied, values);
    return bind_eTerm_list(t.arguments, values);
  }
  case K::box:
    return bind_eTerm(as<eTerm::box>(term).value, values);
  case K::unbox:
    return bind_eTerm(as<eTerm::unbox>(term).value, values);
  case K::typelib:
    return bind_eTerm_list(as<eTerm::typelib>(term).parameterLibraries, values);
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    bind_eTerm1(t.fact, values);
    if (is<eFactLocation::location>(t.result))
      bind_eLocation(as<eFactLocation::location>(t.result).where, values);
    return bind_eTerm(t.second, values);
  }
  case K::childthis:
    return bind_eLocation(as<eTerm::childthis>(term).where, values);
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    bind_eTerm(t.goal, values);
    return bind_eTerm(t.collected, values);
  }
  case K::tobooleanoperation: {
    const eTerm* goal = as<eTerm::tobooleanoperation>(term).goal;
    const analysisValues start = values;
    const sharedStart shared(*this, start);
    bind_eTerm(goal, values);
    if (eTools::canFail_eTerm(goal)) values = start;
    return;
  }
  case K::boundnessoperation: {
    const auto& t = as<eTerm::boundnessoperation>(term);
    return bind_eLocation(mkLocation::variablename(t.variable, t.name), values);
  }
  case K::conversionoperation:
    return bind_eTerm1(as<eTerm::conversionoperation>(term).term, values);
  case K::termreference:
    values = bind_termReference(as<eTerm::termreference>(term).info, values);
    return;
  case K::anonymouspredicateterm: {
    // The captured terms are walked for what they meet; their values are dropped.
    const sharedStart shared(*this, values);
    analysisValues captured = values;
    for (const eTerm* t : as<eTerm::anonymouspredicateterm>(term).info->capturedTerms())
      bind_eTerm(t, captured);
    return;
  }
  default:
    return;
  }
}

namespace {

// The values of a path after a shared term, from its summary: the summary's reachability and met
// variables, the path's bindings and uses with the summary's added (a binding the path holds
// stays, as the walk's inserts keep it).
analysisValues withAdded(const analysisValues& values, const analysisValues& added) {
  analysisValues result;
  result.unreachable = added.unreachable;
  result.met = added.met;
  result.best = bestBindings::unite(added.best, values.best);
  result.uses = useSet::unite(values.uses, added.uses);
  return result;
}

} // namespace

analysisValues clauseAnalysis::bind_termReference(const eTermReferenceInfo* reference,
                                                  const analysisValues& values) {
  using S = referenceWalk::summary;
  const auto known = referencewalks_.find(reference);
  // A first path walks the term in full, unless an enclosing summary is being taken: most shared
  // terms are reached from one set of values only.
  if (known == referencewalks_.end())
    return summarising_ > 0 ? summarisedWalk(reference, values) : fullWalk(reference, values);
  referenceWalk& walk = known->second;
  if (walk.walked && walk.before == values) return walk.after;
  switch (walk.state) {
  case S::untried:
    return summarisedWalk(reference, values);
  case S::taken:
    if (walk.unreachable != values.unreachable || walk.met != values.met)
      return summarisedWalk(reference, values);
    walk.before = values;
    walk.after = withAdded(values, walk.added);
    return walk.after;
  case S::impossible:
    break;
  }
  // A term without a summary needs the real values, which an enclosing summary does not have.
  if (summarising_ > 0) {
    spoilSummary();
    return values;
  }
  return fullWalk(reference, values);
}

analysisValues clauseAnalysis::fullWalk(const eTermReferenceInfo* reference, const analysisValues& values) {
  analysisValues after = values;
  bind_eTerm1(reference->term(), after);
  referenceWalk& walk = referencewalks_[reference];
  walk.walked = true;
  walk.before = values;
  walk.after = after;
  return after;
}

analysisValues clauseAnalysis::summarisedWalk(const eTermReferenceInfo* reference,
                                              const analysisValues& values) {
  // Within a spoiled summary nothing is reported, so nothing is kept either: a summary kept
  // there would answer a later path without its messages.
  const bool quiet = spoiled_;
  const std::uint32_t spoilsBefore = spoils_;
  analysisValues start;
  start.unreachable = values.unreachable;
  start.met = values.met;
  ++summarising_;
  analysisValues added = start;
  bind_eTerm1(reference->term(), added);
  --summarising_;
  referenceWalk& walk = referencewalks_[reference];
  if (quiet) return values;
  walk = referenceWalk{};
  if (spoils_ == spoilsBefore) {
    walk.state = referenceWalk::summary::taken;
    walk.unreachable = values.unreachable;
    walk.met = values.met;
    walk.added = added;
    walk.walked = true;
    walk.before = values;
    walk.after = withAdded(values, added);
    return walk.after;
  }
  walk.state = referenceWalk::summary::impossible;
  // The enclosing summary, if any, is spoiled as well and will be walked in full.
  if (summarising_ > 0) return values;
  spoiled_ = false;
  return fullWalk(reference, values);
}

void clauseAnalysis::bind_ifThenElse(const eTerm::ifthenelseterm& term, analysisValues& values) {
  const bool unreachableBefore = values.unreachable;
  const localVariableSet metBefore = values.met;
  bind_eTerm(term.condition, values);
  const analysisValues condition = values;
  const sharedStart shared(*this, condition);
  const eFormulaInfo* info = eTools::_tryGetTermInfo(term.condition);
  const std::optional<cutMode::outcomes> stored = info ? info->_tryGetCutModeOutcomes() : std::nullopt;
  const analysisValues thenPart =
      stored && cannotSucceed(*stored) ? dropped() : walkedFrom(term.thenPart, condition);
  values.unreachable = unreachableBefore;
  values.met = metBefore;
  if (stored && !stored->has(cutMode::outcomes::FailPostCut) && !stored->has(cutMode::outcomes::FailPreCut))
    values = dropped();
  else
    bind_eTerm(term.elsePart, values);
  values = unionOf(thenPart, values);
}

void clauseAnalysis::bind_forEach(const eTerm::foreachterm& term, analysisValues& values) {
  const sharedStart shared(*this, values);
  analysisValues generator = values;
  bind_eTerm1(term.generator, generator);
  analysisValues body = generator;
  bind_eTerm1(term.body, body);
  // The check compares against the real bindings and uses before the loop, which a summary lacks.
  if (summarising_ > 0) {
    spoilSummary();
    return;
  }
  // What the generator adds to the values before the loop, and the body to the generator's. The
  // values before successive loops extend one another, so the indexes read only what was made
  // since the last loop, and the generator's and body's values only what they made.
  moveLoopIndexes(values);
  const bestBindings::groundedIndex& groundedBefore = groundedbeforeloop_;
  bestBindings::groundedSince groundedGenerator;
  const bestBindings fromGenerator = bestBindings::newIn(
      generator.best, values.best, [&](std::uint32_t n) { return groundedBefore.contains(n); },
      groundedGenerator);
  bestBindings::groundedSince groundedBody;
  const bestBindings fromBody = bestBindings::newIn(
      body.best, generator.best,
      [&](std::uint32_t n) {
        return groundedGenerator.added.contains(n) ||
               (groundedGenerator.extends && groundedBefore.contains(n));
      },
      groundedBody);
  const bestBindings best = _union_bestBinding(fromGenerator, fromBody);
  const useSet::index& knownBefore = usesbeforeloop_;
  useSet::usesSince knownGenerator;
  const useSet usesOfGenerator = useSet::newIn(
      generator.uses, values.uses, [&](const boundFunctorKey& k) { return knownBefore.contains(k); },
      knownGenerator);
  useSet::usesSince knownBody;
  const useSet usesOfBody = useSet::newIn(
      body.uses, generator.uses,
      [&](const boundFunctorKey& k) {
        return knownGenerator.added.count(k) > 0 || (knownGenerator.extends && knownBefore.contains(k));
      },
      knownBody);
  const useSet uses = useSet::unite(usesOfGenerator, usesOfBody);
  checkBestBinding(cutMode::_mk_procedure(*term.info), best, uses);
}

void clauseAnalysis::moveLoopIndexes(const analysisValues& values) {
  // The shared starts enclosing the loop, from the innermost one the indexes still hold outwards
  // (the points before it are held as well), then the loop's own values.
  std::size_t held = sharedstarts_.size();
  while (held > 0 && !(groundedbeforeloop_.holds(sharedstarts_[held - 1]->best) &&
                       usesbeforeloop_.holds(sharedstarts_[held - 1]->uses)))
    --held;
  for (std::size_t k = held; k < sharedstarts_.size(); ++k) {
    groundedbeforeloop_.of(sharedstarts_[k]->best);
    usesbeforeloop_.of(sharedstarts_[k]->uses);
  }
  groundedbeforeloop_.of(values.best);
  usesbeforeloop_.of(values.uses);
}

void clauseAnalysis::bind_eLocation(const eLocation* location, analysisValues& values) {
  if (is<eLocation::variablename>(location)) {
    const auto& named = as<eLocation::variablename>(location);
    eVariableInfo* occurrence = named.info;
    variableInfo* variable = occurrence->_getVariableInfo();
    const auto known = localnumbers_.insert(variable->creationNumber());
    if (known.second) {
      known.first = static_cast<std::uint32_t>(met_.size());
      met_.push_back(variable);
      if (debugfull_) deb_maybeSaveHomonymousVar(named.name.symbol, variable);
    }
    const std::uint32_t number = known.first;
    const bestBinding record =
        _mkBestBinding(variable, named.name.text, occurrence, occurrence->_getBindingStateAfter());
    const bool isThis = clauseinfo_.thisVariableInfoOpt() == variable;
    if (!isThis && !values.unreachable && !values.met.contains(number)) {
      if (occurrence->_getBindingTransition() == eVariableInfo::bindingTransition::boundtobound)
        report(occurrence->_getCursor(), message::variablewithmixedbinding(std::u16string(named.name.text)));
      values.met = values.met.with(number);
      values.best = _insertBestBinding(record, values.best);
      return;
    }
    values.best = _insertBestBinding(record, values.best);
    values.uses = values.uses.with(occurrence, nullptr);
    return;
  }
  if (is<eLocation::anonymous>(location)) {
    eVariableInfo* occurrence = location->info;
    values.best = _insertBestBinding(
        _mkBestBinding(occurrence->_getVariableInfo(), u"_", occurrence, occurrence->_getBindingStateAfter()),
        values.best);
    return;
  }
  const auto [root, path] = splitFunctorComponent(location);
  values.uses = values.uses.with(root, path);
}

} // namespace cvx::compiler::bindAnalysis2
