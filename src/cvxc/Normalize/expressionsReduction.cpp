// The reducer's clause walks, the seam phase 8 calls, and the terms that open local scopes:
// disjunctions, if-then-else parts, negations, to-boolean operands, trap and finally parts, cut
// scopes, loops, findall parts, case branches and the parts of fact operations.
#include "cvxc/Normalize/expressionsReduction.h"

#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler {

// --- The seam of phase 8 -------------------------------------------------------------------------

namespace expressionsReductionSeam {

const eClause* _reduceClause(const eClause* clause, eClassImplementation* implementation) {
  return expressionsReduction::_reduceClause(clause, implementation);
}

} // namespace expressionsReductionSeam

// --- Clauses -------------------------------------------------------------------------------------

namespace {

// A property clause is reduced as a clause of the property's predicate.
void resetPropertyDeclaration_IfAny(eClauseInfo& clause) {
  // The lookup may find no declaration, and the cast to ePropertyInfo below is valid only because
  // the test for a property comes first. A property without a predicate declaration leaves the
  // clause as it is.
  const eMemberDeclaration* declared = clause._tryGetMemberDeclaration();
  if (!declared || !is<eMemberDeclaration::property>(declared)) return;
  const auto* property = static_cast<const ePropertyInfo*>(declared->info);
  if (const eMemberDeclaration* predicate = property->_tryGetPredicateDeclaration())
    clause.resetMemberDeclaration(predicate);
}

} // namespace

// The first walk gathers binds and puts values in. The second runs only if the state asks for it,
// and takes the clause the first one made, not the original. Both share one reducer, so what the
// first walk recorded in the state is there for the second.
const eClause* expressionsReduction::_reduceClause(const eClause* clause,
                                                   eClassImplementation* implementation) {
  // This comes before the error test, so the info of a clause in error is also switched to the
  // predicate, though its tree is returned as it was.
  resetPropertyDeclaration_IfAny(*clause->info);
  if (clause->info->errorFlag()) return clause;
  expressionsReduction reducer(*clause->info, implementation);
  reducer.initControlData();
  reducer.state_.expectVariables(clause->info->variableInfos().size());
  const eClause* reduced = reducer._do_VisitClause(clause, reduceMode::rm_simplification);
  if (reducer.state_.isBindsRemovingWalkNeeded()) {
    // Both walks register the shared sub-terms they meet, so the state is made ready for another
    // round before the second walk starts.
    reducer.state_.prepareTermReferenceInfoForNextPass();
    // The flag is off during the second walk and then put back, so the steps after it see the
    // value the first walk left.
    const bool checkThis = reducer.state_.needscheckthis;
    reducer.state_.needscheckthis = false;
    reduced = reducer._do_VisitClause(reduced, reduceMode::rm_bindsremoving);
    reducer.state_.needscheckthis = checkThis;
  }
  reduced = reducer._updateMonitorClause_IfAny(reduced);
  reducer.report_IfTHISisNotNeed();
  return reduced;
}

// The body is walked before the result, although mk_eClause takes them the other way round. With a
// body that binds X to 3 and a result X, the bind must be recorded before the result is looked at.
// The body is not given a local scope here, since its values would then be out of sight for the
// result.
const eClause* expressionsReduction::_do_VisitClause(const eClause* clause, reduceMode mode) {
  state_.currentreducemode = mode;
  const eList<eTerm> arguments = _visit_eTerm_list(clause->arguments);
  const eTerm* body = _visit_eTerm(clause->body);
  const eTerm* result = _visit_eTerm(clause->result);
  return mk_eClause(clause->info, clause->name, arguments, result, body);
}

// --- Local scopes --------------------------------------------------------------------------------

const eTerm* expressionsReduction::_do_VisitLocalScope(const eTerm* term) {
  // Enter and leave must stay paired around the visit: values recorded inside are visible to this
  // term and the scopes within it, but not to the sibling walked next.
  const expressionsReductionState::savedScope saved = state_.enterLocalScope(term);
  const eTerm* rewritten = _visit_eTerm(term);
  state_.leaveLocalScope(saved);
  return rewritten;
}

// Each branch gets its own scope, so a value bound in the left one is never put into the right
// one, which is reached without that bind.
const eTerm* expressionsReduction::_visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  const eTerm* l = _do_VisitLocalScope(left);
  const eTerm* r = _do_VisitLocalScope(right);
  return keptOrMade<eTerm::orterm>(info, l, r);
}

const eTerm* expressionsReduction::_visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                         const eTerm* thenPart, const eTerm* elsePart) {
  // C++ does not fix the order in which call arguments are evaluated. The condition and the then
  // part are therefore walked into locals, and only one walk is left inside the call, which keeps
  // the order condition, then, else.
  const eTerm* c = _do_VisitLocalScope(condition);
  const eTerm* t = _do_VisitLocalScope(thenPart);
  return mkTerm::ifthenelseterm(info, c, t, _do_VisitLocalScope(elsePart));
}

const eTerm* expressionsReduction::_visit_notTerm(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _do_VisitLocalScope(goal);
  // The test is made on the walked goal, so negations fold from the inside out: in not(not(fail))
  // the inner one becomes succeed and the outer one then becomes fail.
  if (is<eTerm::succeedterm>(g)) return eTools::_mk_failTerm(*info);
  if (is<eTerm::failterm>(g)) return eTools::_mk_succeedTerm(*info);
  return mkTerm::notterm(info, g);
}

namespace {

// The functor `true` or `false` of the boolean domain, whose functors are declared false first.
const eMemberDeclaration* _getBooleanFunctorDecl(bool value) {
  // A missing boolean declaration leaves the type null and so ends in the same internal error as a
  // type of the wrong shape. The index at the end relies on exactly two functors: 0 for false, 1
  // for true.
  const eMemberDeclaration* boolean = builtIn::embeddedScopesBuilder::declarations().booleanDeclaration;
  const eTypeExpression* type =
      boolean ? eTools::_getDomainInfo(boolean)->_getMayBeNormalizedType() : nullptr;
  if (!type || !is<eTypeExpression::compoundtype>(type) ||
      as<eTypeExpression::compoundtype>(type).functors.size() != 2)
    messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(), u"%s: match error: %s",
                               u"expressionsReduction::_getBooleanFunctorDecl",
                               u"compoundType([FalseFunctor,TrueFunctor], _)");
  return as<eTypeExpression::compoundtype>(type).functors[value ? 1 : 0];
}

// The call of the functor `true` or `false` without arguments.
const eTerm* _mk_BooleanFunctorApplication(const cursor& at, bool value) {
  // The term is built from the functor's arrow type: the selector and the callee carry the arrow
  // itself, the application carries its return type. Type and context type are the same
  // throughout, so the new term asks for no conversion.
  const eMemberDeclaration* functor = _getBooleanFunctorDecl(value);
  const eTypeExpression* functorType = eTools::_getFunctorInfo(functor)->_getMayBeNormalizedType();
  const eTypeExpression* result = eTools::_getReturnType_arrowType(functorType);
  const eText name = eTools::_getMemberNameName(functor);
  const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(at, functorType, functorType, functor),
                                           eName{eTools::_getMemberNameSymbol(functor), name});
  const eTerm* callee =
      mkTerm::namedterm(eTermInfo::_new(at, functorType, functorType), mkScopeExprOpt::noscope(), selector);
  return mkTerm::termapplication(eApplicationInfo::_new(at, result, result), callee, eList<eTerm>{});
}

} // namespace

// A goal that became succeed or fail is the boolean it gives.
const eTerm* expressionsReduction::_visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) {
  // The goal is walked first, so that folding inside it counts: for not(fail) the walk gives
  // succeed, and the operation becomes the functor true.
  const eTerm* g = _do_VisitLocalScope(goal);
  if (is<eTerm::succeedterm>(g)) return _mk_BooleanFunctorApplication(info->_getCursor(), true);
  if (is<eTerm::failterm>(g)) return _mk_BooleanFunctorApplication(info->_getCursor(), false);
  return mkTerm::tobooleanoperation(info, g);
}

const eTerm* expressionsReduction::_visit_trapTerm(eFormulaInfo* info, const eTerm* goal,
                                                   const eLocation* error, const eTerm* handler) {
  const eTerm* g = _do_VisitLocalScope(goal);
  // The error variable gets its value from the trap and not from a bind term. It is registered
  // before the handler is walked, since the handler is where it is used.
  state_.registerSpeciallyHandledVariable(eTools::_getEVariableInfo(error)->_getVariableInfo());
  return mkTerm::trapterm(info, g, error, _do_VisitLocalScope(handler));
}

const eTerm* expressionsReduction::_visit_finallyTerm(eFormulaInfo* info, const eTerm* goal,
                                                      const eTerm* always) {
  // The scope of the goal is closed before the other part is walked, so no value bound in the goal
  // is put into a part that also runs when the goal did not get that far.
  const eTerm* g = _do_VisitLocalScope(goal);
  return mkTerm::finallyterm(info, g, _do_VisitLocalScope(always));
}

const eTerm* expressionsReduction::_visit_cutScope(eFormulaInfo* info, const eTerm* goal) {
  const eTerm* g = _do_VisitLocalScope(goal);
  return keptOrMade<eTerm::cutscope>(info, g);
}

const eTerm* expressionsReduction::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                  const eTerm* body) {
  // Generator and body are sibling scopes: a constant bound in the generator is not put into the
  // body, which goes on reading the variable.
  const eTerm* g = _do_VisitLocalScope(generator);
  const eTerm* b = _do_VisitLocalScope(body);
  return keptOrMade<eTerm::foreachterm>(info, g, b);
}

const eTerm* expressionsReduction::_visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                                           const eTerm* goal) {
  // The template is walked before the goal that binds its variables, and in a scope of its own, so
  // values recorded in the goal do not reach it.
  const eTerm* c = _do_VisitLocalScope(collected);
  return mkTerm::findalloperation(info, c, _do_VisitLocalScope(goal));
}

const eTerm* expressionsReduction::_visit_commonCase(eBaseInfo* info, const eLocation* value,
                                                     eList<eCaseMatch> cases, const eTerm* otherwise) {
  // The matched location is handed on without a visit, because a case needs a location there and
  // not a value. Its variable is registered before the branches are walked; a location without
  // variable info is passed over.
  if (const eVariableInfo* occurrence = value->info; occurrence && occurrence->isVariableInfoSet())
    state_.registerSpeciallyHandledVariable(occurrence->_getVariableInfo());
  const eList<eCaseMatch> walked = _visit_caseMatchList(cases);
  return mkTerm::commoncase(info, value, walked, _do_VisitLocalScope(otherwise));
}

eList<eCaseMatch> expressionsReduction::_visit_caseMatchList(eList<eCaseMatch> cases) {
  std::vector<const eCaseMatch*> walked;
  walked.reserve(cases.size());
  for (const eCaseMatch* c : cases) {
    const eMatch* match = c->match;
    // Only a literal pattern has something to reduce; other kinds of match are kept as they are.
    // Each branch is walked in its own scope, so one case never sees the values of another.
    if (is<eMatch::matchliteral>(match))
      match = mkMatch::matchliteral(_visit_eLiteral(as<eMatch::matchliteral>(match).literal));
    walked.push_back(mk_eCaseMatch(match, _do_VisitLocalScope(c->branch)));
  }
  return mkList<eCaseMatch>(std::span<const eCaseMatch* const>(walked));
}

// --- Fact operations -----------------------------------------------------------------------------

namespace {

// Null stands both for a term without a selector and for a selector without info or declaration,
// so callers need a single test.
const eMemberDeclaration* selectedDeclaration(const eTerm* term) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm_full(term);
  return selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
}

} // namespace

const eTerm* expressionsReduction::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                        const eFactLocation* where, const eTerm* second,
                                                        eFactOperationKind operation) {
  checkUsage_THIS_fact(fact);
  // These rules look at the terms as they were before their parts are walked, and only in the
  // first walk, so that the second does not repeat the messages or try the property rewrite again.
  if (state_.currentreducemode == reduceMode::rm_simplification) {
    const eMemberDeclaration* declared = selectedDeclaration(fact);
    switch (operation) {
    case eFactOperationKind::assertionz:
      // Only the plain form, with no location and succeed as the second term, can be a property
      // assignment. The result is an application and no longer a fact operation, so visiting it
      // does not come back here.
      if (is<eTerm::succeedterm>(second) && is<eFactLocation::nolocation>(where))
        if (const eTerm* call = _tryHandlePropertyAssignment(fact)) return _visit_eTerm(call);
      break;
    case eFactOperationKind::checkerroneous:
      if (_checkArgument_isErroneous(fact, false)) return eTools::_mk_failTerm(*info);
      break;
    case eFactOperationKind::retraction:
    case eFactOperationKind::retractionall:
      // The error does not stop the walk: the operation is still reduced and built below.
      if (eFactInfo* facts = declared ? eTools::_tryGetFactInfoFromFactOrFunctor(declared) : nullptr;
          facts && facts->factMode() == basicTypes::predicateMode::pm_procedure)
        state_.errorAndContinue_local(
            info->_getCursor(), message::singlefactcannotberetracted(eTools::_member2Message(declared)));
      break;
    default:
      break;
    }
  }
  const eTerm* f = nullptr;
  if (is<eTerm::location>(fact) && operation != eFactOperationKind::assertiona &&
      operation != eFactOperationKind::assertionz) {
    // A retract or call of the term a variable holds compares whole terms: the variable keeps its
    // bind, since its value put in as a pattern would read as a fact with anonymous arguments.
    const auto& pattern = as<eTerm::location>(fact);
    // The base visit is called by name below, which bypasses this class's own _visit_location, so
    // the check for THIS has to be made here. Without the mark, the second walk could turn the
    // bind into succeed while the pattern still reads the variable.
    checkUsage_THIS_eLocation(pattern.where);
    markVariableBindingAsUnremovable_IfAny(pattern.where);
    f = eTermRewriterSupport::_visit_location(pattern.info, pattern.where);
  } else {
    f = _do_VisitLocalScope(fact);
  }
  return mkTerm::factoperation(info, f, where, _do_VisitLocalScope(second), operation);
}

// The assignment of a property with a set predicate becomes a call of that predicate with the
// value; the erroneous value may only be assigned to a property a fact implements (c279). In the
// generated facts initialisers the assignment stays.
const eTerm* expressionsReduction::_tryHandlePropertyAssignment(const eTerm* fact) {
  // Every test that can give nullptr comes before the first change to an info object, so a refused
  // term is left untouched and the caller can go on with it as a fact operation.
  if (!is<eTerm::termapplication>(fact) || as<eTerm::termapplication>(fact).arguments.size() != 1)
    return nullptr;
  const auto& application = as<eTerm::termapplication>(fact);
  if (const eMemberDeclaration* clauseOf = clause_._tryGetMemberDeclaration();
      clauseOf && eTools::isInternalFactsInitializer(clauseOf))
    return nullptr;
  const eSelector* selector = eTools::_tryGetSelector_eTerm(application.applied);
  const eMemberDeclaration* declared =
      selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!declared || !is<eMemberDeclaration::property>(declared)) return nullptr;
  auto* property = static_cast<ePropertyInfo*>(declared->info);
  const eMemberDeclaration* predicate = property->_tryGetPredicateDeclaration();
  eFormulaInfo* calleeInfo = eTools::_tryGetTermInfo(application.applied);
  if (!predicate || !calleeInfo) return nullptr;
  const eTerm* value = application.arguments[0];
  if (is<eTerm::erroneousvalue>(value)) {
    // The cast also gives null when there is no implementation, and the erroneous value is then
    // refused as well.
    auto* scope = dynamic_cast<eClassImplementationScope*>(implementation_);
    if (!scope || !scope->isPropertyImplementedByFact(property, predicate->name->name.symbol)) {
      messageMgr::errorAndContinue(eTools::_getCursor_eTerm(value),
                                   message::illegaluseoferroneousvalue(u"assignment to the property '" +
                                                                       eTools::_property2Message(property) +
                                                                       u"'"));
      // The clause is marked as in error, but the rewrite below is still carried out, so the walk
      // goes on with a well-formed call.
      clause_.errorFlag(true);
    }
  }
  const eTypeExpression* arrow = property->_getPredicateArrowType();
  // No new term is made: the infos of the application, the selector and the callee are changed in
  // place and the same node is returned. All three must agree on the predicate's arrow type. Once
  // the selector names the predicate, later lookups no longer find a property here.
  application.info->resetTypeAndContextType(property->_getType());
  application.info->setFlowPattern(eTools::_getFlowPattern_arrowType(arrow));
  selector->info->resetMemberDeclaration(predicate);
  selector->info->resetTypeAndContextType(arrow);
  calleeInfo->resetTypeAndContextType(arrow);
  return fact;
}

// The erroneous-value test of a fact variable that can never hold the erroneous value always
// fails (c207); a test of anything but a fact variable is c200.
bool expressionsReduction::_checkArgument_isErroneous(const eTerm* fact, bool byDefault) {
  // True means that the test can be decided as failing, which the caller turns into a fail term;
  // false keeps the test. The default is returned when no declaration or no fact is found, while a
  // fact that is not a fact variable gives false whatever the default.
  const eMemberDeclaration* declared = selectedDeclaration(fact);
  if (!declared) return byDefault;
  const cursor at = eTools::_getCursor_eTerm(fact);
  eFactInfo* facts = eTools::_tryGetFactInfoFromFactOrFunctor(declared);
  if (!facts) {
    state_.errorAndContinue_local(at, message::factvariableexpected());
    return byDefault;
  }
  if (!facts->isFactVariable()) {
    state_.errorAndContinue_local(at, message::factvariableexpected());
    return false;
  }
  if (facts->factRepresentationKind() == basicTypes::factRepresentationKind::representfactas_erroneous) {
    // The mark is set on the fact's own info, not on the clause, so it outlasts this reducer.
    facts->isCheckedForErroneousValue(true);
    return false;
  }
  state_.warning_local(at, message::factcanneverbeerroneous(eTools::_member2Message(declared)));
  return true;
}

// --- Shared sub-terms and closures ---------------------------------------------------------------

const eTerm* expressionsReduction::_visit_termReference(eTermReferenceInfo* info) {
  state_.registerTermReference(info);
  return eTermRewriterSupport::_visit_termReference(info);
}

// A closure's generated clause is reduced with its own diagnostics; the parts left in the clause
// are reduced again silently, and without changing the types of the terms the two share.
const eTerm* expressionsReduction::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                                 const eList<eTerm>* arguments,
                                                                 const eTerm* result, const eTerm* body) {
  const eTerm* rewritten = eTermRewriterSupport::_visit_anonymousPredicateTerm(info, arguments, result, body);
  if (!info->isClosure()) return rewritten;
  // Both flags are saved and not simply set back to fixed values, because closures nest: when an
  // inner closure ends, the outer one may still be in its silent round, and its diagnostics must
  // stay off.
  const bool saved = state_.diagnostics_isenabled;
  const bool savedAgain = state_.closurepartsagain;
  state_.diagnostics_isenabled = false;
  state_.closurepartsagain = true;
  // A null list is passed on as null, so that it stays distinct from an empty one. The walked list
  // is made in the current region because the new term keeps a pointer to it.
  const eList<eTerm>* parameters = nullptr;
  if (arguments) parameters = currentRegion().make<eList<eTerm>>(_visit_eTerm_list(*arguments));
  // As in a clause, the body comes before the result, so that values bound in the body are known
  // there.
  const eTerm* b = _visit_eTerm(body);
  const eTerm* r = _visit_eTerm(result);
  state_.diagnostics_isenabled = saved;
  state_.closurepartsagain = savedAgain;
  // For a closure the term from the base visit is dropped, and the new one is built from the parts
  // walked in the silent round.
  return mkTerm::anonymouspredicateterm(info, parameters, r, b);
}

} // namespace cvx::compiler
