// The entries, call arguments, operands, loops, fact operations and shared sub-terms of call
// substitution; the functor-term rule is in substituteFuncCallsFunctors.cpp.
#include "cvxc/Normalize/substituteFuncCalls.h"

#include "cvxc/Normalize/callArgumentKinds.h"
#include "cvxc/Normalize/callSubstitutionCheck.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler {

using eTools::_mk_andTerm;
using namespace callArgumentKinds;

// --- Entries -----------------------------------------------------------------------------------

const eClause* substituteFuncCalls::_substituteFuncCalls(const eClause* clause) {
  // A clause already flagged with an error goes back untouched, so the rewriting below does not
  // run on its body.
  if (clause->info->errorFlag()) return clause;
  // Most bodies hold nothing to substitute; the walk would give them back as they are.
  if (!callSubstitutionCheck::mayRewrite(clause->body)) return clause;
  // The last flag turns on the rewriting of foreach loops and of findall operations whose
  // collected term is no location; phase8Entry takes the same choice from its caller.
  substituteFuncCalls visitor(*clause->info, true, true);
  const eTerm* body = visitor._visit_eTerm(clause->body);
  return mk_eClause(clause->info, clause->name, clause->arguments, clause->result, body);
}

// Rewrites a single term as if it were a call argument. The result pairs what is left of the term
// with one conjunction of goals, which the caller has to run before using the term.
substituteFuncCalls::hoisted substituteFuncCalls::phase8Entry(eClauseInfo& clause, const eTerm* term,
                                                              bool rewriteTerms) {
  substituteFuncCalls visitor(clause, false, rewriteTerms);
  auto [s, rewritten] = visitor._visit_CallArgument(term, initialState());
  // Goals after the term bind output components of a functor built beforehand; the functor is
  // bound among the goals before, so they follow those.
  return {rewritten, _mk_andTerm(s.first, s.second)};
}

substituteFuncCalls::hoisted substituteFuncCalls::substFuncCall_argument(eClauseInfo& clause,
                                                                         const eTerm* term) {
  // Without term rewriting, foreach loops go to the base visitor, a findall keeps its collected
  // term, and property assignments take the special path in _visit_factOperation_internal.
  return phase8Entry(clause, term, false);
}

substituteFuncCalls::hoisted substituteFuncCalls::substFuncCalls_factArgument(eClauseInfo& clause,
                                                                              const eTerm* argument) {
  return phase8Entry(clause, argument, false);
}

// --- Closed units and call arguments -----------------------------------------------------------

const eTerm* substituteFuncCalls::_visit_eTerm(const eTerm* term) {
  // Treats the term as a closed unit: it starts from an empty state and joins all collected goals
  // to the term itself, so none reach the surroundings. The state's first half runs before the
  // term, its second half after it.
  auto [s, rewritten] = _visit_eTerm(term, initialState());
  return _mk_andTerm(s.first, _mk_andTerm(rewritten, s.second));
}

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_CallArgument(const eTerm* term, state s) {
  // Accelerate the most common arguments and callees: a location, a constant or the name of a
  // predicate generates no code of its own and holds no term, so it stays as it is.
  if (is<eTerm::location>(term) || is<eTerm::constant>(term) || namesPredicate(term)) return {s, term};
  // A term that generates a call is moved out into a goal of its own and a variable takes its
  // place. This test comes before the functor rule, so a term that meets both is moved out.
  if (generatesPredicateCallOrFactVariableOrProperty(term))
    return _visit_callArgument_do(eTools::_getCursor_eTerm(term), term, s);
  if (functorTermRuleApplies(term)) return _visit_functorTerm(term, s);
  return eTermFlattenerSupport::_visit_CallArgument(term, s);
}

namespace {

// A fact variable holding a predicate value with an ellipsis keeps its declared type; anything
// else takes the type its context expects.
const eTypeExpression* _getCallArgumentActualType(const eTerm* term) {
  // Both the selector's information and the declaration may be missing; such a term falls through
  // to the context type below, as does a fact variable whose type is no arrow with an ellipsis.
  if (is<eTerm::namedterm>(term)) {
    const eSelector* selector = as<eTerm::namedterm>(term).selector;
    const eMemberDeclaration* declaration =
        selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
    if (declaration && is<eMemberDeclaration::factvariable>(declaration)) {
      const eTypeExpression* type = declaration->info->_getMayBeNormalizedType();
      if (is<eTypeExpression::arrowtype>(type) &&
          is<eEllipsisType::ellipsis>(as<eTypeExpression::arrowtype>(type).ellipsis))
        return type;
    }
  }
  return eTools::_getContextType(term);
}

} // namespace

// Moves a term out of an argument position. For a call f(X) whose own argument needs no goals, the
// goal A = f(X) is put before the enclosing term and the argument becomes A.
eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_callArgument_do(const cursor& at,
                                                                                 const eTerm* term, state s) {
  // The term is visited from an empty state so that its own goals stay apart from those in s. The
  // type check below looks at these alone, and the order of the final conjunction depends on the
  // split.
  auto [inner, rewritten] = _visit_eTerm(term, initialState());
  const eTypeExpression* type = _getCallArgumentActualType(rewritten);
  // The free occurrence is the one the bind sets; the bound one stands where the term was. Both
  // refer to the same variable, so its type has to suit both places.
  auto [free, bound] = eTools::mk_newVariablePair(u"A", at, type, clauseinfo_);
  const eTerm* bind = mkTerm::bind(eBaseInfo::_new(at), free, rewritten);
  const eTerm* replacement = mkTerm::location(eTermInfo::_new(at, type, type), bound);
  // The variable this may retype is the one made earlier for the operand of a conversion, while
  // the term was visited, not the pair just created.
  visit_callArgument_CheckTypesIffAutomaticConversion(term, rewritten, inner);
  // The goals of the term, its bind, then what binds the output components of a functor built
  // inside it, which needs the bind to have run.
  const eTerm* before = _mk_andTerm(inner.first, _mk_andTerm(bind, _mk_andTerm(inner.second, s.first)));
  // The new goals go ahead of those already in s, so a term visited later has its goals run
  // earlier. The goals in s.second belong to other terms and pass through unchanged.
  return {{before, s.second}, replacement};
}

namespace {

// The type found by _tryGetOriginalBoxedType wins when the context is not boxed; otherwise the
// application's own type stands. With either type unset the result is null, and the caller leaves
// the variable as it is.
const eTypeExpression* _tryGetActualFunctionReturnType(eApplicationInfo* info) {
  const eTypeExpression* type = info->_tryGetType();
  const eTypeExpression* context = info->_tryGetContextType();
  if (!type || !context) return nullptr;
  const eTypeExpression* boxed = eTypeTools::_tryGetOriginalBoxedType(type);
  if (boxed && !eTypeTools::is_BoxedType(context)) return boxed;
  return type;
}

// Compares by identity: a named term may have been rebuilt by the visit, but it must still hold
// the very same selector node. Two separate selectors with the same name do not count as one
// callee.
bool sameCallee(const eTerm* a, const eTerm* b) {
  if (a == b) return true;
  return is<eTerm::namedterm>(a) && is<eTerm::namedterm>(b) &&
         as<eTerm::namedterm>(a).selector == as<eTerm::namedterm>(b).selector;
}

} // namespace

// The variable that receives the result of a function called inside an implicit checked
// conversion gets the function's own return type, not the conversion's target.
void substituteFuncCalls::visit_callArgument_CheckTypesIffAutomaticConversion(const eTerm* original,
                                                                              const eTerm* moved,
                                                                              state inner) {
  // The tests down to the type lookup recognise one shape: a conversion of a call f(X) that the
  // visit turned into a conversion of A, with A = f(X) as its goal. Anything else leaves all types
  // alone.
  if (!is<eTerm::conversionoperation>(original) || !is<eTerm::conversionoperation>(moved)) return;
  const auto& before = as<eTerm::conversionoperation>(original);
  const auto& after = as<eTerm::conversionoperation>(moved);
  if (!is<eTerm::termapplication>(before.term) || !is<eTerm::location>(after.term)) return;
  const auto& argument = as<eTerm::location>(after.term);
  if (!is<eLocation::variablename>(argument.where)) return;
  // The goals must be this single bind. If the call's own arguments also left goals, a conjunction
  // stands here and the types stay unchanged.
  if (!is<eTerm::bind>(inner.first)) return;
  const auto& bind = as<eTerm::bind>(inner.first);
  if (!is<eLocation::variablename>(bind.where) || !is<eTerm::termapplication>(bind.value)) return;
  const auto& call = as<eTerm::termapplication>(before.term);
  // The conversion must carry the same information before and after the visit, and the bound call
  // must have the original callee, so that the call's return type belongs to this variable.
  if (before.info != after.info || !sameCallee(as<eTerm::termapplication>(bind.value).applied, call.applied))
    return;
  if (before.info->getConversionKind() != conversionKind::ck_checked || before.info->isExplicitConversion())
    return;
  const eTypeExpression* returned = _tryGetActualFunctionReturnType(call.info);
  if (!returned) return;
  // The bind and the conversion's operand must share one variable information; resetting its type
  // then changes the variable for both occurrences.
  variableInfo* shared = argument.where->info->_getVariableInfo();
  if (shared != bind.where->info->_getVariableInfo()) return;
  shared->resetType(returned);
  // The operand's term information holds types of its own, set when the location was made, so it
  // has to be reset along with the variable.
  argument.info->resetTypeAndContextType(returned);
}

// --- Operands ------------------------------------------------------------------------------------

eTermFlattener::result<const eTerm*> substituteFuncCalls::_boxConvArgument(const eTerm* operand, state s) {
  // A predicate call under a box, unbox or conversion is moved out like a call argument, leaving a
  // variable as the operand. Other operands are visited where they stand.
  if (isPredicateCall(operand)) return _visit_callArgument_do(eTools::_getCursor_eTerm(operand), operand, s);
  return _visit_eTerm(operand, s);
}

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_box(eTermInfo* info, const eTerm* value,
                                                                     state s) {
  auto [next, operand] = _boxConvArgument(value, s);
  return {next, keptOrMade<eTerm::box>(info, operand)};
}

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_unbox(eTermInfo* info, const eTerm* value,
                                                                       state s) {
  auto [next, operand] = _boxConvArgument(value, s);
  return {next, keptOrMade<eTerm::unbox>(info, operand)};
}

eTermFlattener::result<const eTerm*>
substituteFuncCalls::_visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                const eTerm* term, state s) {
  // For a conversion of f(X) this yields a conversion of A and the goal A = f(X), the shape that
  // visit_callArgument_CheckTypesIffAutomaticConversion looks for.
  auto [next, operand] = _boxConvArgument(term, s);
  return {next, keptOrMade<eTerm::conversionoperation>(info, type, operand)};
}

// --- Loops and collections -------------------------------------------------------------------------

const eTerm* substituteFuncCalls::_visit_forEach(eFormulaInfo* info, const eTerm* generator,
                                                 const eTerm* body) {
  if (!rewriteterms_) return eTermFlattenerSupport::_visit_forEach(info, generator, body);
  // The fail term takes the generator's cursor and the succeed term that of the loop; both are
  // marked as parts of a foreach template.
  eBaseTermInfo* failInfo = eBaseTermInfo::_new(eTools::_getCursor_eTerm(generator));
  failInfo->isForeachTemplate(true);
  eSucceedTermInfo* succeedInfo = eSucceedTermInfo::_new(info->_getCursor());
  succeedInfo->isForeachTemplate(true);
  // The loop's conjunctions get informations of their own: their parts' range and no cut mode
  // (the loop's mode is not theirs: they never succeed).
  const eTerm* loop =
      eTools::_mk_andTerm_full(generator, eTools::_mk_andTerm_full(body, mkTerm::failterm(failInfo)));
  // The loop becomes (generator, body, fail) or succeed. The fail drives execution back into the
  // generator: with two solutions the body runs twice, then the second alternative succeeds.
  // Generator and body are not yet visited, so this visit substitutes the calls in them, and as a
  // closed unit it keeps their goals inside the loop.
  return _visit_eTerm(eTools::_mk_orTerm(*info, loop, mkTerm::succeedterm(succeedInfo)));
}

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_findallOperation(eTermInfo* info,
                                                                                  const eTerm* collected,
                                                                                  const eTerm* goal,
                                                                                  state s) {
  // Here the collected term is passed on unvisited; goals arising from it would belong inside the
  // findall, not before it.
  if (!rewriteterms_) {
    auto [next, g] = _visit_eTerm(goal, s);
    return {next, keptOrMade<eTerm::findalloperation>(info, collected, g)};
  }
  // A location can be collected directly, so it needs no iterator variable.
  if (is<eTerm::location>(collected))
    return eTermFlattenerSupport::_visit_findallOperation(info, collected, goal, s);
  const eTypeExpression* type = eTools::_getType(collected);
  const cursor at = eTools::_getCursor_eTerm(collected);
  auto [free, bound] = eTools::mk_newVariablePair(u"Iterator", at, type, clauseinfo_);
  // The bind joins the end of the goal so that it runs once per solution. Collecting f(X) over
  // p(X) becomes collecting Iterator over p(X), Iterator = f(X); placed outside, the bind would
  // not see the X of each solution.
  const eTerm* extended = _mk_andTerm(goal, mkTerm::bind(eBaseInfo::_new(at), free, collected));
  const eTerm* iterator = mkTerm::location(eTermInfo::_new(at, type, type), bound);
  return eTermFlattenerSupport::_visit_findallOperation(info, iterator, extended, s);
}

// --- Fact operations -----------------------------------------------------------------------------

eTermFlattener::result<const eTerm*>
substituteFuncCalls::_visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                          const eTerm* second, eFactOperationKind operation, state s) {
  // The arguments of a fact stay in place; the rule comes back as the entry set it.
  const bool saved = substitutefunctorterms_;
  // The flag is a member, so it also reaches terms nested in the fact. A fact operation inside
  // another saves and restores false, and the outermost one brings back the entry's value.
  substitutefunctorterms_ = false;
  auto out = _visit_factOperation_internal(info, fact, where, second, operation, s);
  substitutefunctorterms_ = saved;
  return out;
}

namespace {

bool isPropertyAssignment_asFactOperation(const eTerm* fact, const eFactLocation* where,
                                          eFactOperationKind operation) {
  // An assignment arrives as an assertionz without a fact location. The selector's flag covers
  // fact variables as well, so the declaration has to confirm that the target is a property.
  if (operation != eFactOperationKind::assertionz || !is<eFactLocation::nolocation>(where)) return false;
  const eSelector* selector = eTools::_tryGetSelector_eTerm_full(fact);
  if (!selector || !selector->info || !selector->info->isFactVariableOrPropertyAssign()) return false;
  const eMemberDeclaration* declaration = selector->info->_tryGetMemberDeclaration();
  return declaration && is<eMemberDeclaration::property>(declaration);
}

} // namespace

eTermFlattener::result<const eTerm*>
substituteFuncCalls::_visit_factOperation_internal(eTermInfo* info, const eTerm* fact,
                                                   const eFactLocation* where, const eTerm* second,
                                                   eFactOperationKind operation, state s) {
  if (rewriteterms_ || !isPropertyAssignment_asFactOperation(fact, where, operation))
    return eTermFlattenerSupport::_visit_factOperation(info, fact, where, second, operation, s);
  state afterFact = s;
  const eTerm* assigned = fact;
  // Just the arguments of the application are visited; the callee is kept as it stands, so the
  // property remains the target of the assignment. A target without arguments stays unchanged.
  if (is<eTerm::termapplication>(fact)) {
    const auto& application = as<eTerm::termapplication>(fact);
    auto [next, arguments] = _visit_eTerm_list(application.arguments, s);
    afterFact = next;
    assigned = mkTerm::termapplication(application.info, application.applied, arguments);
  }
  // The value continues from the state the arguments left; starting again from s would lose their
  // goals.
  auto [next, value] = _visit_eTerm(second, afterFact);
  return {next, mkTerm::factoperation(info, assigned, where, value, operation)};
}

// --- Shared sub-terms and closures ----------------------------------------------------------------

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_termReference(eTermReferenceInfo* info,
                                                                               state s) {
  // The shared term is rewritten in place at the first reference met, and later ones find it done.
  // The information is stored before the visit, so the same reference met again inside it is not
  // entered twice. The term is visited as a closed unit because its goals must stay with it: moved
  // into s, they would serve one reference and be missing at the others.
  if (termreference_store_.insert(info).second) info->term(_visit_eTerm(info->term()));
  return {s, keptOrMade<eTerm::termreference>(info)};
}

eTermFlattener::result<const eTerm*>
substituteFuncCalls::_visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                   const eList<eTerm>* arguments, const eTerm* result,
                                                   const eTerm* body, state s) {
  // A closure's body is not visited and adds nothing to the state. Goals moved out of it would run
  // when the closure is created rather than when it is called, before its arguments have values.
  return {s, keptOrMade<eTerm::anonymouspredicateterm>(info, arguments, result, body)};
}

} // namespace cvx::compiler
