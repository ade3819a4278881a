// The clause walk of phase 6: `This` of object clauses, the input passes over the head, the body,
// the output passes (or the removal of outputs when the body never succeeds), and the removal of
// unreachable expressions.

#include "cvxc/BindAnalysis/bindAnalysisClause.h"

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::bindAnalysis {

// Builds a new analysis object for the clause, so its registries, flags and flow memo start fresh;
// only `family` carries anything over from one clause to the next.
const eClause* bindAnalysis_clause::_analyze(familyContext& family, const eClause* clause) {
  bindAnalysis_clause analysis(family, *clause->info);
  return analysis._doAnalyze(clause);
}

// Variables start from `defaultbs_`, a free state at the clause. The usage binder's callback
// captures `this`, so the object has to stay where it was built: a copy's callback would still
// report to the original.
bindAnalysis_clause::bindAnalysis_clause(familyContext& family, eClauseInfo& clause)
    : family_(family), defaultbs_(mkBindingState::freebs(&clause)), clauseinfo_(&clause),
      origclauseinfo_(&clause),
      usagebinder_([this](const eLocation* location, usageBinder::usageContext context) {
        usageListener(location, context);
      }) {}

void bindAnalysis_clause::raise(std::u16string_view operation, std::u16string text) const {
  messageMgr::internalError(origclauseinfo_->_getCursor(), u"BindAnalysis/bindAnalysis_clause::", operation,
                            u": ", text);
}

namespace {
// The ellipsis and the binding states of the declared flow pattern.
std::pair<const eEllipsisType*, eList<eBindingState>> getBindingFlow(const eClauseInfo& clause) {
  const eTypeExpression* type =
      eTools::_getEffectiveType(eTools::_getActualMemberType(clause._getMemberDeclaration()));
  // Without an arrow type there are no binding states to match the head against, so the analysis
  // stops with an internal error here.
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(
        clause._getCursor(),
        u"BindAnalysis/bindAnalysis_clause::getBindingFlow: Unable to obtain FlowPattern");
  return {as<eTypeExpression::arrowtype>(type).ellipsis, eTools::_calcBindingState(type)};
}
} // namespace

// `This` is set up before any argument is walked, because the map that holds it is the one the
// first input pass starts from.
const eClause* bindAnalysis_clause::_doAnalyze(const eClause* clause) {
  const seen start = _addThisToObjectPredicate(*clause->info);
  const auto [ellipsis, states] = getBindingFlow(*clause->info);
  return _bind_eClause1(clause, ellipsis, states, start);
}

// The first object clause of a family creates the variable and stores it in the family context;
// later clauses get that same variable without the membership test. Returns nullptr, and stores
// nothing, for a clause that is no object member.
variableInfo* bindAnalysis_clause::_tryGetThisVariableInfo(eClauseInfo& clause) {
  if (family_.thisVariable) return family_.thisVariable;
  if (!clause.isObjectMember()) return nullptr;
  family_.thisVariable = variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), clause);
  return family_.thisVariable;
}

// Gives the map the walk starts with: empty without an object, otherwise the single entry `this`,
// already bound. The entry is keyed by the lower-case symbol, while the variable itself is named
// `This`.
seen bindAnalysis_clause::_addThisToObjectPredicate(eClauseInfo& clause) {
  variableInfo* self = _tryGetThisVariableInfo(clause);
  if (!self) return bindAnalysisSeenMap::empty;
  clause.thisVariableInfoOpt(self);
  const eSymbol name = runtime::InsertSymbol(u"this");
  newVariable_variableInfo(eVariableInfo::_new(clause._getCursor()), self, name, u"This");
  return bindAnalysisSeenMap::_insert(bindAnalysisSeenMap::empty, name,
                                      mkBindingState::boundbs(eBaseInfo::_new(clause._getCursor())));
}

// Threads one seen map through the clause: input pass, function input pass, body, then outputs.
// Each step takes the terms as the step before rewrote them, so reordering steps changes which
// variables count as bound.
const eClause* bindAnalysis_clause::_bind_eClause1(const eClause* clause, const eEllipsisType* ellipsis,
                                                   eList<eBindingState> states, seen start) {
  const auto [inputs, afterInputs] =
      bind_ClauseArgument_list(clause->arguments, inOrOut::in, ellipsis, states, start);
  // With a conflicting flow the body is never walked: the clause keeps its name and number of
  // arguments, but gets anonymous variables in the head and a failing body. The usage check is
  // skipped too.
  if (conflictingflowdetected_)
    return mk_eClause(clause->info, clause->name, _mk_anonymous_list(clause->arguments),
                      _mk_anonymous_maybe(clause->result),
                      mkTerm::failterm(eBaseTermInfo::_new(eTools::_getCursor_eTerm(clause->body))));
  // Holds for the function inputs and the body only; it is off again before the output passes.
  checkgrounded_ = true;
  const auto [functions, afterFunctions] =
      bind_ClauseArgument_list(inputs, inOrOut::infunctions, ellipsis, states, afterInputs);
  const bound body = bind_eTerm(clause->body, nullptr, afterFunctions);
  checkgrounded_ = false;
  const auto [arguments, result] =
      bind_eClause2(body.neverSucceeds, functions, clause->result, ellipsis, states, body.map);
  const eClause* analysed = mk_eClause(clause->info, clause->name, arguments, result, body.term);
  // Has to follow the output passes, as these can still add usages, for example when a return
  // value is removed.
  checkVariableUsage(false);
  return analysed;
}

// Interleaves the two output passes over arguments and result. The map goes arguments, result,
// arguments, result, so the function outputs of both are bound before the remaining outputs of
// either.
std::pair<eList<eTerm>, const eTerm*>
bindAnalysis_clause::bind_eClause2(bool neverSucceeds, eList<eTerm> arguments, const eTerm* returnValue,
                                   const eEllipsisType* ellipsis, eList<eBindingState> states, seen map) {
  // After a body that never succeeds no output is produced: the arguments get their own pass,
  // whose map is dropped, and the return value is replaced.
  if (neverSucceeds) {
    const eList<eTerm> removed =
        bind_Argument_list(arguments, inOrOut::outafterfail, ellipsis, states, map).first;
    return {removed, _removeExpression(returnValue)};
  }
  const auto [a, sa] = bind_Argument_list(arguments, inOrOut::outfunctions, ellipsis, states, map);
  const auto [r, sb] = bind_ReturnValue(inOrOut::outfunctions, returnValue, sa);
  const auto [a2, sc] = bind_Argument_list(a, inOrOut::outrest, ellipsis, states, sb);
  const auto [r2, unused] = bind_ReturnValue(inOrOut::outrest, r, sc);
  return {a2, r2};
}

std::pair<eList<eTerm>, seen> bindAnalysis_clause::bind_ClauseArgument_list(eList<eTerm> arguments,
                                                                            inOrOut pass,
                                                                            const eEllipsisType* ellipsis,
                                                                            eList<eBindingState> states,
                                                                            seen map) {
  // Registration of clause arguments is on for the input passes only, since bind_eClause2 calls
  // bind_Argument_list directly. The earlier value is restored rather than false, so a nested call
  // leaves an outer one intact.
  const bool previous = registerclausearguments_;
  registerclausearguments_ = true;
  auto result = bind_Argument_list(arguments, pass, ellipsis, states, map);
  registerclausearguments_ = previous;
  return result;
}

std::pair<const eTerm*, seen> bindAnalysis_clause::bind_ReturnValue(inOrOut pass, const eTerm* returnValue,
                                                                    seen map) {
  // A clause without a result passes the map on unchanged.
  if (is<eTerm::noterm>(returnValue)) return {returnValue, map};
  const bool previous = isreturnvaluebinding_;
  isreturnvaluebinding_ = true;
  auto result = bind_Argument1(pass, returnValue, nullptr, map);
  isreturnvaluebinding_ = previous;
  return result;
}

// Replaces a term that can't be reached by an anonymous variable at the same cursor, so that the
// clause keeps its shape.
const eTerm* bindAnalysis_clause::_removeExpression(const eTerm* term) {
  if (is<eTerm::noterm>(term)) return term;
  // Variables of the removed term still get their usages counted. This comes before the warning,
  // which consults the boundness operations the visit may record.
  usagebinder_.visit(term);
  const cursor at = eTools::_getCursor_eTerm(term);
  maybeReportUnreachableCode(at, term);
  const eLocation* anonymous = mkLocation::anonymous(eVariableInfo::_new(at));
  // Called for what it records on the new occurrence; the resulting map is not needed.
  bind_eLocation(anonymous, nullptr, bindAnalysisSeenMap::empty);
  return mkTerm::location(eTermInfo::_new(at), anonymous);
}

void bindAnalysis_clause::maybeReportUnreachableCode(const cursor& at, const eTerm* term) {
  if (is<eTerm::location>(term)) {
    const eLocation* where = as<eTerm::location>(term).where;
    if (is<eLocation::anonymous>(where)) return;
    if (is<eLocation::variablename>(where) &&
        eTools::isUndescoredName(as<eLocation::variablename>(where).name.text))
      return;
  }
  // A boundness operation anywhere in the current anonymous predicate context silences the
  // warning, whichever variable it tests: only the contexts are compared.
  for (const namedInContext& entry : boundnessoperation_)
    if (entry.context == anonymouspredicatecontext_) return;
  if (clauseinfo_->isCloned()) return;
  messageMgr::warning(at, message::unreachableorexcessivecode());
}

// One fresh anonymous variable for each argument, at that argument's cursor: three arguments give
// three variables, so the arity still fits the declaration.
eList<eTerm> bindAnalysis_clause::_mk_anonymous_list(eList<eTerm> arguments) {
  std::vector<const eTerm*> anonymous;
  for (const eTerm* argument : arguments) {
    const cursor at = eTools::_getCursor_eTerm(argument);
    anonymous.push_back(
        mkTerm::location(eTermInfo::_new(at), eTools::_mk_anonymousVariable(at, *clauseinfo_)));
  }
  return mkList<eTerm>(std::span<const eTerm* const>(anonymous));
}

const eTerm* bindAnalysis_clause::_mk_anonymous_maybe(const eTerm* returnValue) {
  // The missing result stays missing; a variable here would give the clause a return value it does
  // not have.
  if (is<eTerm::noterm>(returnValue)) return returnValue;
  const cursor at = eTools::_getCursor_eTerm(returnValue);
  return mkTerm::location(eTermInfo::_new(at), eTools::_mk_anonymousVariable(at, *clauseinfo_));
}

void bindAnalysis_clause::usageListener(const eLocation* location, usageBinder::usageContext context) {
  if (!is<eLocation::variablename>(location)) return;
  const auto& named = as<eLocation::variablename>(location);
  // A boundness operation is noted with its context but adds no usage, so testing a variable does
  // not by itself make it used.
  if (context == usageBinder::usageContext::uc_boundnessoperation) {
    boundnessoperation_.push_back({named.name.symbol, anonymouspredicatecontext_});
    return;
  }
  // A name with no variable to be found is passed over silently.
  if (variableInfo* variable = _tryGetActualVariableInfo_withCheckForClauseArgument(named.name.symbol))
    variable->addUsage(named.info);
}

} // namespace cvx::compiler::bindAnalysis
