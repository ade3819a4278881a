// The constructors check of phase 15: along every way through each constructor body it follows
// which classes the constructor initialises by calling one of their constructors, and reports
// classes initialised twice (c658), inherited classes never initialised (c659), ways that
// initialise different classes (c660), initialisations after the own constructor (c663) and uses
// of the object before it is complete (c657). Inherited classes with a default constructor that a
// body leaves out get their call inserted at the start of the body (baseConstructorCalls.cpp).
// One object per class implementation: every implementation starts from the same state.
#pragma once

#include "cvxc/eTree/eScopeClasses.h"

#include <vector>

namespace cvx::compiler::preGenerationCheck {

using namespace eTree;

class constructorsCheck {
public:
  explicit constructorsCheck(eClassImplementationScope* implementation) : implementation_(implementation) {}
  // Checks every constructor clause of the implementation, rebuilding those that get default
  // base-constructor calls.
  void doPreGenerationCheck();

  // One recorded constructor call: the class it initialises, the selector of the call, and
  // whether the constructor is one of the class being implemented.
  struct constrInfo {
    const eScopeExpr* initializedScope;
    eNamedTermInfo* callInfo;
    bool isOwnConstructor;
  };
  using constrInfoList = std::vector<constrInfo>;
  // What a term initialises whenever it succeeds. Inside the first alternative of a disjunction
  // the calls are split at the first part that can fail: `beforeFirstFailure` holds the calls up
  // to and including it, `afterFirstFailure` the calls after it (`underOr` set).
  struct visitResult {
    bool underOr = false;
    constrInfoList beforeFirstFailure;
    constrInfoList afterFirstFailure;
    // Both lists, in order.
    constrInfoList all() const;
  };
  // The state before a term: whether the walk is inside the first alternative of a disjunction
  // and has not passed a part that can fail yet, and the calls made on the way to the term.
  struct state {
    bool underOrBeforeFirstFailure = false;
    constrInfoList initialized;
  };

private:
  void validateConstructorClause_IfAny(const eClause* clause);
  void initBaseClassList();
  visitResult _visit_eTerm(const eTerm* term, const state& s);
  visitResult visitNode(const eTerm* term, const state& s);
  visitResult _visit_andTerm(const eTerm* term, const state& s);
  visitResult _visit_orTerm(const eTerm* left, const eTerm* right, const state& s);
  visitResult _visit_ifThenElseTerm(const eTerm* condition, const eTerm* thenPart, const eTerm* elsePart,
                                    const state& s);
  visitResult _visit_commonCase(eList<eCaseMatch> cases, const eTerm* otherwise, const state& s);
  visitResult _visit_termApplication(const eTerm* applied, eList<eTerm> arguments, const state& s);
  visitResult _constructorVisit(const eScopeExpr* scope, eNamedTermInfo* call, const state& s);
  visitResult visitMayNotComplete(const eTerm* term, const state& s);
  void checkUse(const eTerm* term, const state& s);
  void check_useNotInitializedObject(const cursor& at, const state& s);

  visitResult _result_and(const visitResult& first, const visitResult& second) const;
  visitResult _result_or(const visitResult& first, const visitResult& second, const eTerm* left) const;
  visitResult _commonCaseResultsAnalyze(const std::vector<visitResult>& results) const;
  visitResult _commonCaseResultsCompare(const visitResult& first, const visitResult& second) const;
  void checkListEqualityAndReportError(const constrInfoList& x, const constrInfoList& y) const;

  bool isOwn(const eScopeExpr* scope) const;
  bool isObjectFullyInitialized(const state& s) const;
  void reportNotInitializedBaseClass(const cursor& at, const visitResult& result) const;

  // --- Default base-constructor calls (baseConstructorCalls.cpp) ------------------------------
  void createMissingBaseConstructorCallTerms(const eClause* clause, const visitResult& result);
  void createTermForConstructorClause(const eClause* clause, const eMemberDeclaration* constructor,
                                      const eScopeExpr* base);
  void rebuildConstructorClause(const eClause* clause);
  const eTerm* _insertBaseCallsToConstructorBody(const eTerm* body) const;
  const eTerm* _buildMissingBaseConstructorCallTerm(const eTerm* term) const;

  eClassImplementationScope* implementation_;
  // Per constructor clause: the inherited classes still to be reported, the own class, the
  // built base-constructor calls with their positions, and the clause.
  std::vector<const eScopeExpr*> baseclasslist_;
  const eScopeExpr* currentscopename_ = nullptr;
  std::vector<std::pair<const eTerm*, cursor>> baseconstructorcalls_;
  eClauseInfo* currentclause_ = nullptr;
};

} // namespace cvx::compiler::preGenerationCheck
