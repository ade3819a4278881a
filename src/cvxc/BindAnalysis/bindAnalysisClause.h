// The analysis of one clause by phase 6: the walk of the head in its passes, the body and the
// return value, threading the seen map of binding states; it records the binding transition and
// states of every variable occurrence, the flow pattern of every call and functor term, and
// reports the misuse of variables. One object per clause; the variable `This` is shared by the
// clauses of a family through the family context.
#pragma once

#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/BindAnalysis/flowMemo.h"
#include "cvxc/BindAnalysis/nameTable.h"
#include "cvxc/BindAnalysis/usageBinder.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::bindAnalysis {

using namespace eTree;
using bindAnalysisSeenMap::seen;
// The bound arguments of one application, in order (most applications have few).
using boundTermList = smallVector<const eTerm*, 8>;

// What is shared by the clauses of one family: the variable `This` of its object clauses.
struct familyContext {
  variableInfo* thisVariable = nullptr;
};

class bindAnalysis_clause {
public:
  enum class inOrOut : std::uint8_t { in = 1, infunctions, outafterfail, outfunctions, outrest };
  enum class illegalReuseContext : std::uint8_t { finallyarg = 1, findallarg };
  // The binding state the context imposes on a term; nullptr: none.
  using contextBS = const eBindingState*;
  struct bound {
    const eTerm* term;
    bool neverSucceeds;
    seen map;
  };
  struct boundList {
    std::vector<const eTerm*> terms;
    seen map;
  };

  static const eClause* _analyze(familyContext& family, const eClause* clause);

  bindAnalysis_clause(familyContext& family, eClauseInfo& clause);
  const eClause* _doAnalyze(const eClause* clause);

  // --- Clause walk ------------------------------------------------------------------------------
  seen _addThisToObjectPredicate(eClauseInfo& clause);
  variableInfo* _tryGetThisVariableInfo(eClauseInfo& clause);
  const eClause* _bind_eClause1(const eClause* clause, const eEllipsisType* ellipsis,
                                eList<eBindingState> states, seen start);
  std::pair<eList<eTerm>, const eTerm*> bind_eClause2(bool neverSucceeds, eList<eTerm> arguments,
                                                      const eTerm* returnValue, const eEllipsisType* ellipsis,
                                                      eList<eBindingState> states, seen map);
  std::pair<eList<eTerm>, seen> bind_ClauseArgument_list(eList<eTerm> arguments, inOrOut pass,
                                                         const eEllipsisType* ellipsis,
                                                         eList<eBindingState> states, seen map);
  std::pair<const eTerm*, seen> bind_ReturnValue(inOrOut pass, const eTerm* returnValue, seen map);
  const eTerm* _removeExpression(const eTerm* term);
  void maybeReportUnreachableCode(const cursor& at, const eTerm* term);
  eList<eTerm> _mk_anonymous_list(eList<eTerm> arguments);
  const eTerm* _mk_anonymous_maybe(const eTerm* returnValue);
  void usageListener(const eLocation* location, usageBinder::usageContext context);

  // --- Arguments against flow patterns ------------------------------------------------------------
  std::pair<eList<eTerm>, seen> bind_Argument_list(eList<eTerm> arguments, inOrOut pass,
                                                   const eEllipsisType* ellipsis, eList<eBindingState> states,
                                                   seen map);
  struct argumentsBound {
    boundTermList terms;
    seen running;
    seen collected;
  };
  argumentsBound bind_Argument_list1(eList<eTerm> arguments, inOrOut pass, const eEllipsisType* ellipsis,
                                     eList<eBindingState> states, seen map);
  void bind_ellipsisArgument(inOrOut pass, eVariableInfo* occurrence, const eBaseInfo& declared);
  struct argumentBound {
    const eTerm* term;
    seen running;
    seen own;
  };
  argumentBound bind_Argument(const eTerm* argument, inOrOut pass, const eBindingState* state, seen map);
  argumentBound bind_ArgumentToCompoundFlow(const eTerm* argument, inOrOut pass,
                                            const eBindingState::compoundbs& flow, seen map);
  void setFlowPatternOnOut(inOrOut pass, const eTerm::termapplication& application, eList<eTerm> components);
  std::pair<const eTerm*, seen> bind_Argument1(inOrOut pass, const eTerm* term, contextBS context, seen map);
  std::pair<eList<eTerm>, seen> bind_Argument1_list(inOrOut pass, eList<eTerm> terms, contextBS context,
                                                    seen map);
  void maybeSetFlowPattern(inOrOut pass, const eTerm::termapplication& application, eList<eTerm> arguments);

  // --- Terms ------------------------------------------------------------------------------------
  bound bind_eTerm(const eTerm* term, contextBS context, seen map);
  // The unification itself when both sides come back unchanged.
  bound bind_eTerm_unify(const eTerm* unification, seen map);
  std::pair<const eLiteral*, seen> bind_eLiteral(const eLiteral* literal, seen map);
  bound bind_eAndTail(bool leftNeverSucceeds, eFormulaInfo* info, const eTerm* left, const eTerm* right,
                      seen map);
  std::pair<eList<eTerm>, seen> bind_eTerm_list(eList<eTerm> terms, seen map);
  std::pair<eList<eTerm>, seen> bind_eTerm_list_context(const eTermInfo& application, eList<eTerm> terms,
                                                        eList<eBindingState> states, seen map);
  seen bind_eTerm_list_context_MismatchedArguments(eList<eTerm> terms, std::uint32_t from, seen map,
                                                   boundTermList& boundTerms);
  // An application whose applied part names no functor (`namesFunctor`): a call of a function or
  // of a predicate value, whose bindings the arguments behind it see.
  static bool isPredicateApplication(const eTerm* term);

  // --- Calls, tests, fact locations -------------------------------------------------------------
  bound bind_boundnessOperation(eBoundnessInfo* info, eVariableInfo* occurrence, eName name, seen map);
  void bind_hasDomainTerm(const eTerm* tested);
  void addUsage(const eCursorInfo& at, eVariableInfo* occurrence, eName name,
                usageBinder::usageContext context);
  std::pair<const eTerm*, seen> bind_termApplication(const eTerm* application, contextBS context, seen map);
  // The flows of the arguments of an application of `applied`, also kept in the clause's flow memo
  // for the values around where they read it (flowAnalyzer::readsKeptFlowsOf).
  const eFlowPattern* _callFlow(eList<eTerm> arguments, const eTerm* applied);
  seen bind_eFactLocation(const eFactLocation* location, seen map);

  // --- Nested bodies and locations --------------------------------------------------------------
  std::pair<const eTerm*, seen> bind_findallOperation(eTermInfo* info, const eTerm* collected,
                                                      const eTerm* goal, seen map);
  bound bind_trapTerm(eFormulaInfo* info, const eTerm* body, const eLocation* error, const eTerm* handler,
                      seen map);
  void checkLocationUnused(const eLocation* location);
  bound bind_finallyTerm(eFormulaInfo* info, const eTerm* body, const eTerm* always, seen map);
  const eTerm* bind_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* parameters,
                                           const eTerm* result, const eTerm* body, seen map);
  seen bind_eLocation(const eLocation* location, contextBS context, seen map);
  void bind_ellipsisLocation(eVariableInfo* occurrence, contextBS context);

  // --- Variables --------------------------------------------------------------------------------
  seen bind_variable(eVariableInfo* occurrence, eName name, contextBS context, seen map);
  variableInfo* _tryGetActualVariableInfo_withCheckForClauseArgument(eSymbol name) const;
  variableInfo* _tryGetVariableInfo_inCurrentContext(eSymbol name) const;
  const eBindingState* _getContextBS(contextBS context) const;
  static const eBindingState* _bestBinding(const eBindingState* old, const eBindingState* context);
  static const eBindingState* _toGrounded(const eBindingState* state);
  static void setEVariableInfo(eVariableInfo* occurrence, variableInfo* variable,
                               eVariableInfo::bindingTransition transition, const eBindingState* before,
                               const eBindingState* after);
  variableInfo* _newUserVariable(eVariableInfo* occurrence, eSymbol name, eText sourceName);
  void newVariable_variableInfo(eVariableInfo* occurrence, variableInfo* variable, eSymbol name,
                                eText sourceName);
  void checkBeingBoundVariable(eVariableInfo* occurrence, eSymbol name, eText sourceName,
                               const eBindingState* state, bool beingBound);
  // Reports the misused variables of the current context; `forgetChecked` drops them from the
  // registries afterwards (needless at the end of the clause, when nothing looks them up again).
  void checkVariableUsage(bool forgetChecked = true);
  void registerClauseArgument_IfNeed(const eTerm* term, seen map);
  bool isRegisteredClauseArgument_inCurrentContext(eSymbol name) const;

  // --- This and fact operations -----------------------------------------------------------------
  void checkThisUsage(variableInfo* variable);
  void checkFactOperation(const eTerm* fact, eFactOperationKind kind);
  void checkFactOperationArgument(const eTerm* term, eFactOperationKind kind);

private:
  struct seenVariable {
    eSymbol name;
    variableInfo* variable;
    eAnonymousPredicateTermInfo* context;
  };
  struct namedInContext {
    eSymbol name;
    eAnonymousPredicateTermInfo* context;
  };
  struct illegalReuse {
    std::vector<eSymbol> names;
    illegalReuseContext context;
  };

  bound bindConjunction(const eTerm* term, seen map);
  seen joinBranches(seen first, seen second);
  // Drops the registered variables of the context from both registries.
  void forgetVariables(eAnonymousPredicateTermInfo* context);
  void addUsage_SeenVariable(variableInfo* variable, eVariableInfo* occurrence);
  void reportUnusedVariable_IfNeed(eSymbol name, variableInfo* variable);
  void maybeAddToVisibleInBranch(eSymbol name, const eBindingState* state);
  void setVisibleInBranch(seen map);
  // The visible map with the pending bindings added, in the order they were made.
  seen visibleInBranch();
  bool isVariableUsedInBoundnessOperation(eSymbol name) const;
  std::u16string _getMemberImage_forError() const;
  [[noreturn]] void raise(std::u16string_view operation, std::u16string text) const;

  familyContext& family_;
  const eBindingState* defaultbs_;
  bool checkgrounded_ = false;
  smallVector<seenVariable, 32> allseen_; // in creation order: the newest is at the back
  // The same entries by name, for the look-ups of every occurrence (never enumerated).
  nameTable<smallVector<seenVariable, 1>> seenByName_;
  std::vector<namedInContext> boundnessoperation_;
  // The variables visible in the current branch: the map the branch started from and the bindings
  // made in it since, added only when a look-up needs them (most branches end without one).
  seen visibleinbranch_ = bindAnalysisSeenMap::empty;
  smallVector<std::pair<eSymbol, const eBindingState*>, 16> visiblepending_;
  seen unknownboundness_ = bindAnalysisSeenMap::empty;
  bool conflictingflowdetected_ = false;
  eClauseInfo* clauseinfo_;
  eClauseInfo* origclauseinfo_;
  std::vector<const eLocation*> checkreusetraplocation_;
  std::vector<illegalReuse> illegalreuse_;
  variableInfo* ellipsisvarinfo_ = nullptr;
  usageBinder usagebinder_;
  eAnonymousPredicateTermInfo* anonymouspredicatecontext_ = nullptr;
  bool insidefindalliterator_ = false;
  bool registerclausearguments_ = false;
  bool isreturnvaluebinding_ = false;
  std::vector<namedInContext> clauseargument_;
  flowMemo flowmemo_;
};

} // namespace cvx::compiler::bindAnalysis
