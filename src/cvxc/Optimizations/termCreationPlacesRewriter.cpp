// The term handlers of the term-creation places pass: every location records its variable as
// bound or used in the parameter object of its conjunct, binds of This and findall templates
// are registered as not movable, and calls of other calling conventions are flagged, since
// nothing may be moved over them.
#include "cvxc/Optimizations/termCreationPlacesRewriter.h"

#include "cvxc/Optimizations/excessiveVariableRLRewriter.h"
#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>

namespace cvx::compiler::optimization1 {

namespace {

// A missing type and a type that is not an arrow type both count as the ordinary convention. The
// is<> test must stay in front of the convention lookup, which is written for arrow types.
bool isOtherConvention(const eTypeExpression* type) {
  return type && is<eTypeExpression::arrowtype>(type) &&
         eTools::_getCallingConvention_arrowType(type) != eCallingConvention::cc_ravave;
}

// The flag is only raised here and no path lowers it, so one call of another convention marks the
// whole record it is met in. A selector without a member declaration, or one naming something
// other than a predicate or constructor, leaves the record as it was.
void setNonRavaveCCMeetIfNeed(const eSelector* selector, phaseParameter& parameter) {
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (member && eTools::is_PredicateOrConstructor(member) &&
      isOtherConvention(eTools::_getMemberType(member)))
    parameter.setNonRavaveCCMeet();
}

// A location being bound records its variable as bound; any other as used, and as bound too
// when its binding is not known (except an argument that is bound before and after). Gives the
// variable recorded.
variableInfo* recordLocation(const eLocation* location, phaseParameter& parameter) {
  const eVariableInfo* occurrence = location->info;
  variableInfo* variable = occurrence->_getVariableInfo();
  const auto transition = occurrence->_tryGetBindingTransition();
  // A known transition decides alone. Without one, the occurrence counts as binding only when the
  // variable is free before it and bound after it; free before and still free after falls through
  // to the use path below.
  const bool beingBound = transition ? *transition == eVariableInfo::bindingTransition::beingbound
                                     : is<eBindingState::freebs>(occurrence->_getBindingStateBefore()) &&
                                           is<eBindingState::boundbs>(occurrence->_getBindingStateAfter());
  if (beingBound) {
    parameter.addVarBind(variable);
    return variable;
  }
  parameter.addVarUse(variable);
  // A known transition other than beingbound is a plain read, so the variable stays out of the
  // bound list.
  if (transition) return variable;
  if (is<eLocation::argument>(location) && is<eBindingState::boundbs>(occurrence->_getBindingStateBefore()) &&
      is<eBindingState::boundbs>(occurrence->_getBindingStateAfter()))
    return variable;
  // Unknown binding goes into both lists, which is the cautious answer: tryPermuteTailCallAndBind
  // refuses a call as soon as one variable is both used and bound by it.
  parameter.addVarBind(variable);
  return variable;
}

} // namespace

// --- The parameter object -------------------------------------------------------------------

bool optimizeTermCreationPlacesParam_c::orderedVariables::add(variableInfo* variable) {
  // Below the limit a linear search of the list is the duplicate test and no set exists. Returns
  // true only when the variable is new, and the list keeps the order of first meeting in both
  // modes.
  if (order_.size() < linearLimit) {
    if (std::find(order_.begin(), order_.end(), variable) != order_.end()) return false;
    order_.push_back(variable);
    return true;
  }
  // Runs once, at the first add that finds the list at its limit, and seeds the set with
  // everything already listed; without the seeding an early variable met again would be listed
  // twice. From then on set and list must grow together, so nothing else may append to the list.
  if (!set_) {
    set_ = std::make_unique<variableSet>();
    for (variableInfo* known : order_) set_->insert(known);
  }
  if (!set_->insert(variable)) return false;
  order_.push_back(variable);
  return true;
}

// The bound and the used list are kept independently, so one variable may stand in both. Adding it
// again to the same list changes nothing.
void optimizeTermCreationPlacesParam_c::addVarBind(variableInfo* variable) {
  bound_.add(variable);
}
void optimizeTermCreationPlacesParam_c::addVarUse(variableInfo* variable) {
  used_.add(variable);
}
eList<variableInfo> optimizeTermCreationPlacesParam_c::getBindList() {
  return eList<variableInfo>{bound_.order().begin(), static_cast<std::uint32_t>(bound_.order().size())};
}
eList<variableInfo> optimizeTermCreationPlacesParam_c::getUseList() {
  return eList<variableInfo>{used_.order().begin(), static_cast<std::uint32_t>(used_.order().size())};
}
// Hands out the variables in the order first met and stops as soon as the consumer answers false.
void optimizeTermCreationPlacesParam_c::_getVarBind_nd(eYield<variableInfo*> yield) {
  for (variableInfo* variable : bound_.order())
    if (!yield(variable)) return;
}
void optimizeTermCreationPlacesParam_c::_getVarUse_nd(eYield<variableInfo*> yield) {
  for (variableInfo* variable : used_.order())
    if (!yield(variable)) return;
}
// Merges another record into this one: its variables come after those already here, duplicates
// fall away, and the convention flag stays set if either side had it. The cast is unchecked, so
// the argument must be a record of this same class and not the discarding one.
void optimizeTermCreationPlacesParam_c::absorb(optimizeTermCreationPlacesParam& other) {
  auto& from = static_cast<optimizeTermCreationPlacesParam_c&>(other);
  for (variableInfo* variable : from.bound_.order()) bound_.add(variable);
  for (variableInfo* variable : from.used_.order()) used_.add(variable);
  if (from.nonravaveccmeet_) nonravaveccmeet_ = true;
}

// --- The pass over one body -----------------------------------------------------------------

const eTerm* termCreationPlacesRewriter::_rewrite(const eTerm* body, lazyBodyCounts& counts,
                                                  eClauseInfo* clause,
                                                  excessiveVariableRLRewriter* unusedBinds) {
  clauseinfo_ = clause;
  visitorresult_ = &counts;
  unusedBinds_ = unusedBinds;
  // Both sets hold pointers that belong to one body, so they are emptied before the walk. An entry
  // left in entered_ would make a shared term count as already rewritten.
  notmovablebindingvariable_.clear();
  entered_.clear();
  discardedTermCreationPlacesParam parameter;
  return parametrizedRewriterSupport::_visit_eTerm(body, parameter);
}

const eTerm* termCreationPlacesRewriter::afterUnusedBinds(const eTerm* term, phaseParameter& parameter) {
  // The member is emptied before the second walk because the handlers that call this function test
  // it; left set, the same if-then-else would come straight back here without end. It must be set
  // on entry, since it is dereferenced in the next step.
  excessiveVariableRLRewriter* riding = std::exchange(unusedBinds_, nullptr);
  // The inner call runs first, so this pass records only the variables of what the unused-bind
  // pass left over.
  const eTerm* rewritten = parametrizedRewriterSupport::_visit_eTerm(riding->_visit_eTerm(term), parameter);
  // Put back so that the rest of the enclosing walk has the unused-bind pass riding along again.
  unusedBinds_ = riding;
  return rewritten;
}

void termCreationPlacesRewriter::registerNotMovableBindingVariable_eLocation(const eLocation* location) {
  // The root variable is what gets stored. For a component location that is the compound's
  // variable, so registration and the later lookup agree on the same key.
  notmovablebindingvariable_.insert(eTools::_getEVariableInfo(location)->_getVariableInfo());
}

// Most bodies register none (no findall, no bind of This): the location is not even read then.
bool termCreationPlacesRewriter::isNotMovableBindingVariable(const eLocation* location) const {
  return !notmovablebindingvariable_.empty() &&
         notmovablebindingvariable_.contains(eTools::_getEVariableInfo(location)->_getVariableInfo());
}

// Object facts are reached through This.
void termCreationPlacesRewriter::registerUseTHIS_IfAny(phaseParameter& parameter) const {
  // A clause without a This variable records nothing.
  if (variableInfo* self = clauseinfo_->thisVariableInfoOpt()) parameter.addVarUse(self);
}

// --- Term handlers --------------------------------------------------------------------------

// The unused-bind pass takes an if-then-else then-part first and a foreach body first.
const eTerm* termCreationPlacesRewriter::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                               const eTerm* thenPart, const eTerm* elsePart,
                                                               phaseParameter& parameter) {
  if (unusedBinds_)
    return afterUnusedBinds(mkTerm::ifthenelseterm(info, condition, thenPart, elsePart), parameter);
  return parametrizedRewriterSupport::_visit_ifThenElseTerm(info, condition, thenPart, elsePart, parameter);
}

const eTerm* termCreationPlacesRewriter::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                        const eTerm* body, phaseParameter& parameter) {
  if (unusedBinds_) return afterUnusedBinds(mkTerm::foreachterm(info, generator, body), parameter);
  return parametrizedRewriterSupport::_visit_forEach(info, generator, body, parameter);
}

// Entered at its first reference in walking order; the rewritten term replaces the old one.
const eTerm* termCreationPlacesRewriter::_visit_termReference(eTermReferenceInfo* info,
                                                              phaseParameter& parameter) {
  // Counted before either branch: a reference met while the unused-bind pass rides adds one here,
  // and one more if afterUnusedBinds brings it back through this handler.
  ++sharedTermsEntered_;
  if (unusedBinds_) return afterUnusedBinds(mkTerm::termreference(info), parameter);
  // The insertion comes before the walk, and its result tells whether this is the first reference
  // in the body, so this pass rewrites a shared term at most once.
  if (entered_.insert(info).second) {
    visitorresult_->take(); // the counts are of the shared term as it came
    // The new term is written into the shared info, so the other references to that info see it
    // without being rebuilt.
    info->term(parametrizedRewriterSupport::_visit_eTerm(info->term(), parameter));
  }
  return mkTerm::termreference(info);
}

const eTerm* termCreationPlacesRewriter::_visit_bind(eBaseInfo* info, const eLocation* where,
                                                     const eTerm* value, phaseParameter& parameter) {
  // A dropped bind returns at once, so its variables are neither recorded nor marked as read. As a
  // chain is taken from its last conjunct, drops can follow one another: in X = 1, Y = f(X) with Y
  // unread, the bind of Y goes first, and X then has no reader on its account.
  if (unusedBinds_)
    if (const eTerm* dropped = unusedBinds_->dropIfUnused(info, where, value)) return dropped;
  // Registered before the bind itself is walked.
  if (clauseinfo_->isThisVariable_eLocation(where)) registerNotMovableBindingVariable_eLocation(where);
  return parametrizedRewriterSupport::_visit_bind(info, where, value, parameter);
}

const eTerm* termCreationPlacesRewriter::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                                 const eTerm* goal,
                                                                 phaseParameter& parameter) {
  // Only a template that is a bare variable or component is registered. It happens before the goal
  // is walked, so the registration is in place for the binds met inside the goal.
  if (is<eTerm::location>(collected))
    registerNotMovableBindingVariable_eLocation(as<eTerm::location>(collected).where);
  // The template is walked before the goal although it stands for what the goal yields. Its
  // variables are thereby marked as read first; otherwise a riding unused-bind pass would reach
  // their binds in the goal with no reader seen yet.
  const eTerm* newCollected = parametrizedRewriterSupport::_visit_eTerm(collected, parameter);
  const eTerm* newGoal = parametrizedRewriterSupport::_visit_eTerm(goal, parameter);
  return keptOrMade<eTerm::findalloperation>(info, newCollected, newGoal);
}

const eTerm* termCreationPlacesRewriter::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                          const eSelector* selector,
                                                          phaseParameter& parameter) {
  setNonRavaveCCMeetIfNeed(selector, parameter);
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  // The name of an object's fact variable shows no object, so the dependence on This has to be
  // recorded by hand. The null test covers selectors that have no member declaration.
  if (member && is<eMemberDeclaration::factvariable>(member) &&
      as<eMemberDeclaration::factvariable>(member).memberKind == eMemberKind::objectmember)
    registerUseTHIS_IfAny(parameter);
  return parametrizedRewriterSupport::_visit_namedTerm(info, scope, selector, parameter);
}

const eTerm* termCreationPlacesRewriter::_visit_objectSelectorApplication(eTermInfo* info,
                                                                          const eTerm* object,
                                                                          const eSelector* selector,
                                                                          phaseParameter& parameter) {
  // No use of This is added here, unlike for a plain name, because the object is given as a term
  // of its own.
  setNonRavaveCCMeetIfNeed(selector, parameter);
  return parametrizedRewriterSupport::_visit_objectSelectorApplication(info, object, selector, parameter);
}

const eTerm* termCreationPlacesRewriter::_visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                                                eList<eTerm> arguments,
                                                                phaseParameter& parameter) {
  const eTerm* result =
      parametrizedRewriterSupport::_visit_termApplication(info, applied, arguments, parameter);
  // Covers a call through a variable, which has no selector for setNonRavaveCCMeetIfNeed to look
  // at; the convention comes from the variable's type instead. A variable without a known type
  // leaves the flag alone. The test is made on the rewritten term, which need no longer be an
  // application.
  if (is<eTerm::termapplication>(result) && is<eTerm::location>(as<eTerm::termapplication>(result).applied)) {
    const eLocation* variable = as<eTerm::location>(as<eTerm::termapplication>(result).applied).where;
    if (isOtherConvention(eTools::_getVariableInfo(variable)->_tryGetType())) parameter.setNonRavaveCCMeet();
  }
  return result;
}

const eTerm* termCreationPlacesRewriter::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                              const eFactLocation* result,
                                                              const eTerm* second,
                                                              eFactOperationKind operation,
                                                              phaseParameter& parameter) {
  // As with a fact variable, the term itself does not mention This, so the use is added before the
  // operands are walked.
  if (eTools::isObjectFact_eTerm(fact)) registerUseTHIS_IfAny(parameter);
  return parametrizedRewriterSupport::_visit_factOperation(info, fact, result, second, operation, parameter);
}

// A closure's body belongs to another predicate: only what it captures counts here.
const eTerm* termCreationPlacesRewriter::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                       const eList<eTerm>* arguments,
                                                                       const eTerm* result, const eTerm* body,
                                                                       phaseParameter& parameter) {
  if (unusedBinds_)
    return afterUnusedBinds(mkTerm::anonymouspredicateterm(info, arguments, result, body), parameter);
  // An anonymous predicate that is not a closure is walked with the caller's record, body
  // included.
  if (!info->isClosure())
    return parametrizedRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body,
                                                                      parameter);
  // The captured terms are walked only for what they record, and the results are ignored. The
  // closure is then made again from the arguments, result and body it came with, so nothing inside
  // its body is moved by this walk.
  for (const eTerm* captured : info->capturedTerms())
    parametrizedRewriterSupport::_visit_eTerm(captured, parameter);
  return mkTerm::anonymouspredicateterm(info, arguments, result, body);
}

// Each location records its variable (recordLocation); a component location records the
// compound's variable first (a loop: components nest deep). The unused-bind pass marks the
// variable of the location, or of the compound it is a component of, as read.
const eLocation* termCreationPlacesRewriter::_visit_eLocation(const eLocation* location,
                                                              phaseParameter& parameter) {
  if (!is<eLocation::functorcomponent>(location)) {
    variableInfo* variable = recordLocation(location, parameter);
    if (unusedBinds_) unusedBinds_->markUsed(variable);
    return location;
  }
  // Collects the path from the given component out to its root. For component b of component a of
  // X the list is b, a, X.
  smallVector<const eLocation*, 8> nested{location};
  while (is<eLocation::functorcomponent>(nested.back()))
    nested.push_back(as<eLocation::functorcomponent>(nested.back()).parent);
  // The last entry is the root, the one location on the path that is not a component.
  variableInfo* compound = recordLocation(nested.back(), parameter);
  // Goes back inwards from the entry beside the root. With the three entries b, a, X the index
  // starts at 2 and is lowered before use, so a (1) and then b (0) are recorded after X.
  for (std::size_t i = nested.size() - 1; i-- > 0;) recordLocation(nested[i], parameter);
  // Only the compound is marked, even where the component is being written: the compound must
  // exist for its component to be reached, so its bind has to stay.
  if (unusedBinds_) unusedBinds_->markUsed(compound);
  return location;
}

// Locations come back as they are (above): the term is kept.
const eTerm* termCreationPlacesRewriter::_visit_locationTerm(const eTerm* term, phaseParameter& parameter) {
  const auto& t = as<eTerm::location>(term);
  const eLocation* where = _visit_eLocation(t.where, parameter);
  // Compares pointers, not contents. The handler above returns its own argument on both paths, so
  // a new term would be made only if it came to return another location.
  return where == t.where ? term : mkTerm::location(t.info, where);
}

} // namespace cvx::compiler::optimization1
