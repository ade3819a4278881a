// The excessive-variable pass. The walk follows execution order; what a sub-term learns is kept
// after it only where the sub-term's binds surely hold afterwards: binds inside a negation, a
// findall goal, a foreach, the condition or a branch of an if-then-else, a case alternative or
// a disjunct are known only within that sub-term.
#include "cvxc/Optimizations/excessiveVariableRewriter.h"

#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::optimization1 {

// --- What is known ------------------------------------------------------------------------------

namespace {
// Term and location keys share the binds' index; the salts keep them apart.
std::size_t termIndexKey(const eTerm* term) {
  // Doubling gives terms the even keys and locations the odd ones: a raw key of 5 becomes 10 for a
  // term and 11 for a location. Overflow of the unsigned product keeps the parity.
  return optimizableTermKey(term) * 2;
}
std::size_t locationIndexKey(const eLocation* location) {
  return locationKey(location) * 2 + 1;
}
} // namespace

void optimizeVarsSecondPassParam_c::addVariable(const eLocation* location, const eTerm* term) {
  // While recording is off a bind is still rebuilt by its caller, but later terms cannot be
  // matched against it.
  if (!recording_) return;
  // Only a value that can equal another is indexed by its term: every other value would share its
  // kind's key, and each new bind would try all of them.
  const variableBind bind{location, term};
  // An optimisable value puts one bind under two keys, so it can be found by value or by location.
  // Any other bind can be found by its location alone, which is what following a chain of
  // locations needs.
  binds_ = misc::isOptimizableTerm(term)
               ? pool_.binds.add(binds_, bind, {termIndexKey(term), locationIndexKey(location)})
               : pool_.binds.add(binds_, bind, {locationIndexKey(location)});
}

void optimizeVarsSecondPassParam_c::addExcessive(const eLocation* superfluous, const eLocation* replacement) {
  excessives_ =
      pool_.excessives.add(excessives_, excessivePair{superfluous, replacement}, {locationKey(superfluous)});
}

const optimizeVarsSecondPassParam_c::bindNode*
optimizeVarsSecondPassParam_c::findBindOfTerm(const eTerm* term) const {
  // Values of this sort were never indexed by term, so a search could find nothing.
  if (!misc::isOptimizableTerm(term)) return nullptr;
  // Different terms may share a key, so the key only narrows the search and the equality test
  // decides.
  return pool_.binds.findNewest(binds_, termIndexKey(term), [&](const bindNode* n) {
    return misc::isEqualOptimizableTerms(term, n->value.term);
  });
}

const optimizeVarsSecondPassParam_c::bindNode*
optimizeVarsSecondPassParam_c::findBindOfLocation(const eLocation* location) const {
  return pool_.binds.findNewest(binds_, locationIndexKey(location), [&](const bindNode* n) {
    return eTools::isEqual_eLocation(n->value.location, location);
  });
}

// The replacement of a removed variable, or of a component of one (one level deep): the newest
// removal of the location itself or of the compound it is a component of.
const eLocation* optimizeVarsSecondPassParam_c::_isExcessive(const eLocation* location) {
  // Two removals can apply to one component: its own, and that of the compound around it. Both are
  // looked up and the one made later wins.
  const excessiveNode* itself =
      pool_.excessives.findNewest(excessives_, locationKey(location), [&](const excessiveNode* n) {
        return eTools::isEqual_eLocation(location, n->value.superfluous);
      });
  const excessiveNode* compound = nullptr;
  if (is<eLocation::functorcomponent>(location)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    compound =
        pool_.excessives.findNewest(excessives_, locationKey(component.parent), [&](const excessiveNode* n) {
          return eTools::isEqual_eLocation(component.parent, n->value.superfluous);
        });
  }
  // A greater depth means a later removal: with the component's own at depth 2 and the compound's
  // at depth 5, the compound's is used. If X was replaced by Y, component 2 of X then becomes
  // component 2 of Y, still with the info of the location asked about.
  if (compound && (!itself || compound->depth > itself->depth)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    return mkLocation::functorcomponent(location->info, compound->value.replacement, component.functor,
                                        component.index);
  }
  return itself ? itself->value.replacement : nullptr;
}

optimizeVarsSecondPassParam_c optimizeVarsSecondPassParam_c::copy() const {
  // The copy refers to the same pool, so the pool must outlive it and must not be cleared while it
  // is in use.
  optimizeVarsSecondPassParam_c copied(pool_);
  copied.binds_ = binds_;
  copied.excessives_ = excessives_;
  return copied;
}

std::unique_ptr<phaseParameter> optimizeVarsSecondPassParam_c::_copy() {
  return std::make_unique<optimizeVarsSecondPassParam_c>(copy());
}

// --- Locations ----------------------------------------------------------------------------------

namespace {

std::optional<eVariableInfo::bindingTransition> transitionOf(const eLocation* location) {
  return location->info->_tryGetBindingTransition();
}

// Follows same-as links to the location whose variable has none (a bounded walk: a link cycle
// would be a fault of the tree, and ends the walk).
const eLocation* _getOriginalLocation(const eLocation* location) {
  for (int steps = 0; steps < 1000; ++steps) {
    const eLocation* same = eTools::_getVariableInfo(location)->_tryGetSameAsLocation();
    if (!same) break;
    location = same;
  }
  return location;
}

// A plain variable is judged by what its same-as links lead to: one linked to an output argument
// or to the result counts as such, one without a link does not. The step limit ends a link cycle
// with false.
bool isOutputArgumentOrReturnValue(const eLocation* location) {
  for (int steps = 0; steps < 1000; ++steps) {
    if (is<eLocation::argument>(location)) return eTools::_getVariableInfo(location)->isOutputArgument;
    if (is<eLocation::resultlocation>(location)) return true;
    if (!is<eLocation::variablename>(location)) return false;
    location = eTools::_getVariableInfo(location)->_tryGetSameAsLocation();
    if (!location) return false;
  }
  return false;
}

// With input set, the argument must be bound both before and after; otherwise it must be free
// before and bound after. An argument that has a binding transition fits neither case.
bool isInOrOutArgumentLocation(const eLocation* location, bool input) {
  if (!is<eLocation::argument>(location) || transitionOf(location)) return false;
  const eVariableInfo* info = location->info;
  return is<eBindingState::boundbs>(info->_getBindingStateAfter()) &&
         (input ? is<eBindingState::boundbs>(info->_getBindingStateBefore())
                : is<eBindingState::freebs>(info->_getBindingStateBefore()));
}

// A copy with information objects of its own, so that giving it a binding transition changes
// no other occurrence.
const eLocation* _copyLocation(const eLocation* location) {
  if (is<eLocation::argument>(location))
    return mkLocation::argument(eVariableInfo::_new_info(*location->info),
                                as<eLocation::argument>(location).index);
  // The parent is copied by recursion down to a location that is no component, so a component of a
  // component also shares no variable info on its argument or component levels.
  if (is<eLocation::functorcomponent>(location)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    return mkLocation::functorcomponent(eVariableInfo::_new_info(*location->info),
                                        _copyLocation(component.parent),
                                        eTools::_copyFunctor(component.functor), component.index);
  }
  return eTools::_copyLocation(location);
}

} // namespace

// --- Entry and binds ----------------------------------------------------------------------------

const eTerm* excessiveVariableRewriter::_rewriter(const eTerm* term, lazyBodyCounts& counts) {
  // The pool is emptied before the first parameter is made, because parameters hold bare pointers
  // to its nodes. The visits use counts_ without a null test, so it has to be set before the walk
  // starts, and the visit methods are meant to be reached through this entry.
  beginNewWalk();
  pool_.binds.clear();
  pool_.excessives.clear();
  notRemovable_.clear();
  counts_ = &counts;
  optimizeVarsSecondPassParam_c known(pool_);
  const eTerm* rewritten = _visit_eTerm(term, known);
  counts_ = nullptr;
  notRemovable_.clear();
  return rewritten;
}

const eTerm* excessiveVariableRewriter::_visit_bind(eBaseInfo* info, const eLocation* where,
                                                    const eTerm* value, phaseParameter& parameter) {
  const eLocation* target = _visit_eLocation(where, parameter);
  // The value is rewritten before it is compared, so that earlier removals take part. If X2 was
  // removed in favour of X1, f(X2) becomes f(X1) here and can match an earlier bind to f(X1).
  const eTerm* rewritten = _visit_eTerm(value, parameter);
  if (const eLocation* knownLocation = _tryFindSameVariable(rewritten, parameter)) {
    const auto transition = transitionOf(target);
    // Four conditions guard the replacement. The target must be a variable, this occurrence must
    // be the one that binds it (a missing transition compares unequal), and it must be bound just
    // once, since a second bind could give it another value. An output argument or result keeps a
    // construction as its value, even if a known location holds an equal one.
    const bool replaceable =
        misc::isVariable(target) && transition == eVariableInfo::bindingTransition::beingbound &&
        counts_->isVariableInfoBindedOnce(eTools::_getVariableInfo(target)) &&
        !(isOutputArgumentOrReturnValue(target) && eTools::isFunctorApplication(rewritten));
    if (replaceable) return _bindToKnownLocation(info, target, rewritten, knownLocation, parameter);
  }
  // The bind is recorded only after its value has been visited, so it cannot be found while its
  // own value is being rewritten.
  parameter.addVariable(target, rewritten);
  return mkTerm::bind(info, target, rewritten);
}

const eLocation* excessiveVariableRewriter::_tryFindSameVariable(const eTerm* value,
                                                                 phaseParameter& parameter) const {
  // A construction is first tried as the rebuilding of a compound, which needs no earlier bind of
  // an equal term. If that fails, or the applied name has no member declaration, it is looked up
  // like any other value.
  if (eTools::isFunctorApplication(value)) {
    const auto& application = as<eTerm::termapplication>(value);
    const eMemberDeclaration* functor =
        as<eTerm::namedterm>(application.applied).selector->info->_tryGetMemberDeclaration();
    if (functor)
      if (const eLocation* compound = _isAllFunctorComponents(functor, application.arguments, parameter))
        return compound;
  }
  const auto* found = known(parameter).findBindOfTerm(value);
  return found ? found->value.location : nullptr;
}

// The one location whose components, in order, the arguments are; nothing when there is none.
const eLocation* excessiveVariableRewriter::_isAllFunctorComponents(const eMemberDeclaration* functor,
                                                                    eList<eTerm> arguments,
                                                                    phaseParameter& parameter) const {
  // A construction without arguments has no component that could name a compound, so it is left to
  // the lookup by term.
  if (arguments.empty() || !is<eMemberDeclaration::functor>(functor)) return nullptr;
  const eLocation* compound = nullptr;
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    if (!is<eTerm::location>(arguments[i])) return nullptr;
    // Components count from 1, hence i + 1. For f(c1 of P, c2 of P) both calls give P; for f(c1 of
    // P, c1 of P) the second call asks for position 2, finds index 1 and, unless a known bind
    // leads further, the search ends with nothing.
    const eLocation* parent =
        _isFunctorComponent(functor, as<eTerm::location>(arguments[i]).where, i + 1, parameter);
    if (!parent || (compound && !eTools::isEqual_eLocation(compound, parent))) return nullptr;
    compound = parent;
  }
  // The arity is compared last: two matching arguments of a functor with three components do not
  // make up the whole compound.
  return functor->info->getArity() == static_cast<std::int32_t>(arguments.size()) ? compound : nullptr;
}

const eLocation* excessiveVariableRewriter::_isFunctorComponent(const eMemberDeclaration* functor,
                                                                const eLocation* component,
                                                                std::uint32_t position,
                                                                phaseParameter& parameter) const {
  // Each step follows the newest bind of a location to another location; there are no more steps
  // than known binds.
  const auto* head = known(parameter).binds();
  // The loop has no condition of its own and ends by a return. With A bound to B, B bound to c1 of
  // P and steps starting at 2, A leads to B, B leads to the component, and P is returned. Steps is
  // tested for zero before it is decremented, so the unsigned counter does not wrap.
  for (std::uint32_t steps = head ? head->depth : 0;; --steps) {
    if (is<eLocation::functorcomponent>(component)) {
      const auto& c = as<eLocation::functorcomponent>(component);
      const eMemberDeclaration* own = c.functor->info->_tryGetMemberDeclaration();
      // Position and functor must both fit, the functor by the identity of its declaration's info.
      // A component that does not fit is no failure yet: it may itself be bound to another
      // location, which the lookup below tries.
      if (c.index == position && own && own->info == functor->info) return c.parent;
    }
    const auto* found = known(parameter).findBindOfLocation(component);
    if (!found || !is<eTerm::location>(found->value.term) || steps == 0) return nullptr;
    component = as<eTerm::location>(found->value.term).where;
  }
}

const eTerm* excessiveVariableRewriter::_bindToKnownLocation(eBaseInfo* info, const eLocation* where,
                                                             const eTerm* value,
                                                             const eLocation* knownLocation,
                                                             phaseParameter& parameter) {
  // The origins serve the cases where the bind stays, so that the copy runs between the locations
  // at the ends of the same-as links. The removal at the end works with the locations as given.
  const eLocation* knownOrigin = _getOriginalLocation(knownLocation);
  const eLocation* targetOrigin = _getOriginalLocation(where);
  // The new reference takes over the value's info, which must be an eTermInfo; for a value with
  // another kind of info the pointer is null.
  auto* valueInfo = dynamic_cast<eTermInfo*>(eTools::_tryGetTermInfo(value));
  const auto copyFromKnown = [&] {
    const eTerm* reference = mkTerm::location(valueInfo, knownOrigin);
    // The shortened bind is recorded too, as a bind to a location, so the component search can
    // pass through it later.
    parameter.addVariable(targetOrigin, reference);
    return mkTerm::bind(info, targetOrigin, reference);
  };
  // A variable that a findall collects stays bound, with the known location as its value.
  if (notRemovable_.contains(eTools::_getVariableInfo(where)) && valueInfo) return copyFromKnown();
  // An output argument has to receive its value even when an input argument already holds it, so
  // this bind becomes a copy from one to the other.
  if (isInOrOutArgumentLocation(knownOrigin, true) && isInOrOutArgumentLocation(targetOrigin, false) &&
      valueInfo)
    return copyFromKnown();
  misc::updateDeletedVariable(where, value);
  // From here on each visited use of the variable is answered by _isExcessive with the known
  // location. The succeed term keeps the bind's place in the conjunction and its cursor.
  parameter.addExcessive(where, knownLocation);
  return mkTerm::succeedterm(eSucceedTermInfo::_new(info->_getCursor()));
}

const eTerm* excessiveVariableRewriter::_visit_location(eTermInfo* info, const eLocation* where,
                                                        phaseParameter& parameter) {
  const eLocation* replacement = parameter._isExcessive(where);
  if (!replacement) return parametrizedRewriterSupport::_visit_location(info, where, parameter);
  // Each use gets its own copy of the replacement, because the next line writes the transition of
  // this one occurrence into the info. On a shared info that would change the other uses as well.
  const eLocation* copied = _copyLocation(replacement);
  if (const auto transition = transitionOf(where)) copied->info->resetBindingTransition(*transition);
  return mkTerm::location(info, copied);
}

// --- Scopes of what is known ---------------------------------------------------------------------

const eTerm* excessiveVariableRewriter::_visit_orTerm(eFormulaInfo* info, const eTerm* left,
                                                      const eTerm* right, phaseParameter& parameter) {
  // Each side starts from what was known before the disjunction, since only one of them need have
  // run when the other's terms are reached. The left side is visited in a statement of its own to
  // fix the order, as the visits also change shared state such as the pool and notRemovable_.
  auto first = known(parameter).copy();
  auto second = known(parameter).copy();
  const eTerm* l = _visit_eTerm(left, first);
  return mkTerm::orterm(info, l, _visit_eTerm(right, second));
}

const eTerm* excessiveVariableRewriter::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                              const eTerm* thenPart, const eTerm* elsePart,
                                                              phaseParameter& parameter) {
  // The then-part shares the condition's copy, the else-part does not. If the condition binds X =
  // f(A), a bind Y = f(A) in the then-part may be replaced by X, while in the else-part X may
  // never have been bound.
  auto beforeCondition = known(parameter).copy();
  auto withCondition = known(parameter).copy();
  const eTerm* c = _visit_eTerm(condition, withCondition);
  const eTerm* t = _visit_eTerm(thenPart, withCondition);
  return mkTerm::ifthenelseterm(info, c, t, _visit_eTerm(elsePart, beforeCondition));
}

const eTerm* excessiveVariableRewriter::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                        const eLocation* error, const eTerm* handler,
                                                        phaseParameter& parameter) {
  // The handler may run after the goal stopped halfway, so it learns nothing from the goal's
  // binds. The error location and the handler share the second copy.
  auto first = known(parameter).copy();
  auto second = known(parameter).copy();
  const eTerm* g = _visit_eTerm(goal, first);
  const eLocation* e = _visit_eLocation(error, second);
  return mkTerm::trapterm(info, g, e, _visit_eTerm(handler, second));
}

eList<eCaseMatch> excessiveVariableRewriter::_visit_caseMatchList(eList<eCaseMatch> cases,
                                                                  phaseParameter& parameter) {
  std::vector<const eCaseMatch*> rewritten;
  for (const eCaseMatch* c : cases) {
    // Alternatives exclude one another, so each begins with what was known before the case. The
    // match is visited before its branch and with the same copy, so that the branch knows what the
    // match taught.
    auto own = known(parameter).copy();
    const eMatch* match = _visit_eMatch(c->match, own);
    rewritten.push_back(mk_eCaseMatch(match, _visit_eTerm(c->branch, own)));
  }
  return mkList<eCaseMatch>(std::span<const eCaseMatch* const>(rewritten));
}

const eTerm* excessiveVariableRewriter::_visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                          eList<eCaseMatch> cases, const eTerm* otherwise,
                                                          phaseParameter& parameter) {
  // The selector is visited with the outer parameter, before any copy is made, as it is evaluated
  // whichever alternative follows.
  const eLocation* selector = _visit_eLocation(value, parameter);
  const eList<eCaseMatch> alternatives = _visit_caseMatchList(cases, parameter);
  // The copy is taken from the outer parameter, which the alternatives did not change, so their
  // binds are unknown here.
  auto own = known(parameter).copy();
  return mkTerm::commoncase(info, selector, alternatives, _visit_eTerm(otherwise, own));
}

const eTerm* excessiveVariableRewriter::_visit_notTerm(eFormulaInfo* info, const eTerm* goal,
                                                       phaseParameter& parameter) {
  // Reaching the code after a negation means its goal failed, so a location bound inside it must
  // not stand in for a later variable.
  auto own = known(parameter).copy();
  return mkTerm::notterm(info, _visit_eTerm(goal, own));
}

const eTerm* excessiveVariableRewriter::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                       const eTerm* body, phaseParameter& parameter) {
  // Generator and body share one copy: the body runs with the generator's binds in place, but
  // neither part's binds hold after the loop, which may have run no times at all.
  auto own = known(parameter).copy();
  const eTerm* g = _visit_eTerm(generator, own);
  return mkTerm::foreachterm(info, g, _visit_eTerm(body, own));
}

const eTerm* excessiveVariableRewriter::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal,
                                                                  phaseParameter& parameter) {
  // The goal's failure also gives a value here, so the walk can go on after a goal whose binds did
  // not happen. They are therefore kept out of the outer parameter.
  auto own = known(parameter).copy();
  return mkTerm::tobooleanoperation(info, _visit_eTerm(goal, own));
}

const eTerm* excessiveVariableRewriter::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                                const eTerm* goal,
                                                                phaseParameter& parameter) {
  // The variable is entered before the goal is visited, because its bind is usually met inside the
  // goal and _bindToKnownLocation checks the set at that moment.
  if (is<eTerm::location>(collected))
    notRemovable_.insert(eTools::_getVariableInfo(as<eTerm::location>(collected).where));
  auto own = known(parameter).copy();
  const eTerm* g = _visit_eTerm(goal, own);
  // The collected term comes after the goal and uses the same copy, so a variable removed within
  // the goal is replaced in the collected term as well.
  return mkTerm::findalloperation(info, _visit_eTerm(collected, own), g);
}

const eTerm* excessiveVariableRewriter::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                             const eFactLocation* result, const eTerm* second,
                                                             eFactOperationKind operation,
                                                             phaseParameter& parameter) {
  const bool quiet = is<eFactLocation::location>(result) && operation == eFactOperationKind::retraction;
  // Recording is off for the whole retraction, but lookups are not: removed variables are still
  // replaced in its parts, while binds met there do not become known.
  if (quiet) parameter.disableVariableAdditional();
  const eFactLocation* location = result;
  if (is<eFactLocation::location>(result))
    location =
        mkFactLocation::location(_visit_eLocation(as<eFactLocation::location>(result).where, parameter));
  // The parts are visited in separate statements, result location, fact, second term, because all
  // three share one parameter and each may use what an earlier one removed.
  const eTerm* f = _visit_eTerm(fact, parameter);
  const eTerm* s = _visit_eTerm(second, parameter);
  if (quiet) parameter.enableVariableAdditional();
  return mkTerm::factoperation(info, f, location, s, operation);
}

const eTerm* excessiveVariableRewriter::_visit_termReference(eTermReferenceInfo* info,
                                                             phaseParameter& parameter) {
  counts_->take();
  return parametrizedRewriterSupport::_visit_termReference(info, parameter);
}

const eTerm* excessiveVariableRewriter::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                      const eList<eTerm>* arguments,
                                                                      const eTerm* result, const eTerm* body,
                                                                      phaseParameter& parameter) {
  // A closure is put together again from its old parts without a visit, so nothing in its body is
  // recorded in the parameter of the surrounding clause. Other anonymous predicates are walked
  // with that parameter.
  if (info->isClosure()) return mkTerm::anonymouspredicateterm(info, arguments, result, body);
  return parametrizedRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body, parameter);
}

} // namespace cvx::compiler::optimization1
