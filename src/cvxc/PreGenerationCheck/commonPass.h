// The common pass of phase 15: one walk over the clause bodies of a class implementation that
// marks used members, records which facts are set and read, checks calls, literals and
// conversions, and completes the variable and shared-term information that code generation
// reads. Clauses of local predicates are deferred until some visited clause uses them, so a
// local predicate used only by unused ones stays unused. After the walk it reports unused
// members and facts. One object per class implementation: every implementation starts afresh.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeForward.h"

#include <array>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::preGenerationCheck {

using namespace eTree;

class commonPass final : public eTermVisitorSupport {
public:
  // `earlier` and `older`, if given, hold nodes of the clauses as phase 12 met them and as phase 11
  // took them in, read ahead with them.
  explicit commonPass(eClassImplementationScope* implementation, earlierClauseNodes* earlier = nullptr,
                      earlierClauseNodes* older = nullptr)
      : currentimplementation_(implementation), earlier_(earlier), older_(older) {}
  void doPreGenerationCheck();

  // Locations and names, most of the terms met, without the default walk's room check for
  // nested walks: they hold no nested term.
  void visit_eTerm(const eTerm* term) override;
  // A list and a conjunction's spine in a loop: the default walk recurses once per element.
  void visit_eTerm_list(eList<eTerm> terms) override;
  void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  // The term handlers.
  void visit_constant(eTermInfo* info, const eLiteral* literal) override;
  void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) override;
  void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                       const eSelector* selector) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;
  void visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal) override;
  void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                        const eTerm* otherwise) override;
  void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  void visit_typeLib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries) override;
  void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                           const eTerm* second, eFactOperationKind operation) override;
  void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                 const eTerm* term) override;
  void visit_termReference(eTermReferenceInfo* info) override;
  void visit_eLocation(const eLocation* location) override;
  void visit_eLiteral(const eLiteral* literal) override;
  void visit_eTypeName(const eTypeName* name) override;

private:
  // What the visited term belongs to: no member, a member, or the value bound to a location
  // inside an outer context (a chain through the enclosing binds).
  struct visitorContext {
    const eMemberDeclaration* member = nullptr;
    const eLocation* boundLocation = nullptr; // set for the value of a bind
    const visitorContext* outer = nullptr;    // the context around that bind
  };
  const eMemberDeclaration* _tryGetMember_fromContext() const;

  // The members the checks after the walk read, taken in one pass over the implementation's
  // members: each pass reads every member's declaration, and the declarations lie apart.
  struct closingMembers {
    std::vector<const eMemberDeclaration*> constants;
    std::vector<eFactInfo*> factVariables;
    std::vector<const eMemberDeclaration*> facts; // the facts and the fact variables
    std::vector<ePredicateInfo*> predicates;      // the predicates and the constructors
  };
  closingMembers takeClosingMembers() const;

  // --- Driver and scheduling (commonPass.cpp) -------------------------------------------------
  void processClauseAll();
  void processObligatoryClause_OrSavePostponedInfo(eClauseInfo* clause, const eTerm* body);
  bool isPostponedLocalPredicate(ePredicateInfo* predicate) const;
  void processClause(const eMemberDeclaration* member, eClauseInfo* clause, const eTerm* body);
  void processPostponedLocalPredicate(ePredicateInfo* predicate);

  // --- Member usage (memberUsage.cpp) ---------------------------------------------------------
  void usageOfMember(const eMemberDeclaration* member);
  void usageOfMember_Predicate(ePredicateInfo* predicate);
  void usageOfMember_Fact(eFactInfo* fact);
  void usageOfMember_Functor(eFunctorInfo* functor);
  void usageOfMember_Domain(eDomainInfo* domain);
  void markLocalPredicateAsUsed(ePredicateInfo* predicate);
  void processLocalConstantAll(const std::vector<const eMemberDeclaration*>& constants);
  void processLocalConstant(const eMemberDeclaration* member);
  void analyseLocalPredicatesUsage(const std::vector<ePredicateInfo*>& predicates);
  void maybeReport_unusedPredicateOrProperty(ePredicateInfo* predicate, const eClauseInfo* clause);
  bool needsReport_unusedPredicateOrProperty(ePredicateInfo* predicate) const;

  // --- Fact usage (factUsage.cpp) ---------------------------------------------------------------
  void factTerm_registerFactUsage(const eTerm* fact, const eTerm* test, eFactOperationKind kind);
  void registerFactMemberUsage(const eMemberDeclaration* member, eFactOperationKind kind);
  void registerFactUsage(eFactInfo* fact, eFactOperationKind kind);
  bool isFactUsed(eFactInfo* fact) const;
  bool isFactAsserted(eFactInfo* fact) const { return factassert_.contains(fact); }
  void namedTerm_registerFactUsage_IfAny(const eMemberDeclaration* member);
  void processDelegations();
  void checkErroneousFacts(const std::vector<eFactInfo*>& variables);
  void analyseFactUsage(const std::vector<const eMemberDeclaration*>& facts);

  // --- Object-member context (contextCheck.cpp) -----------------------------------------------
  void checkContext(const eMemberDeclaration* member, const cursor& at);
  void checkContext_factTerm(const eTerm* callee);
  bool isClassMember() const;

  // --- Calls, constructors, special predicates (callChecks.cpp) --------------------------------
  void checkUsage_eTermApplication(const eTerm* applied, eList<eTerm> arguments);
  void checkContext_termApp(const eTerm* applied);
  void checkConstructorCall(const cursor& at, const eMemberDeclaration* constructor, ePredicateInfo* caller);
  void processSpeciallyHandledPredicateApplication_IfAny(const eTerm* applied, eList<eTerm> arguments);
  void checkPossibleThunkUsage(const eMemberDeclaration* member, const eScopeExprOpt* scope);
  void check_ObjectPredicateValue_IfAny(eBaseInfo* info, const eMemberDeclaration* member);

  // --- Literals and conversions (literalChecks.cpp) --------------------------------------------
  const eTypeExpression* _getType_ForVisitConstant(eTermInfo* info);
  void checkLiteralRange(eBaseInfo* info, const eTypeExpression* type, const eLiteral* literal);
  bool numericLiteralFits(const eTypeExpression* type, const eLiteral* literal);
  std::optional<eTypeTools::numericTypeProperties> numericPropertiesOf(const eDomainInfo* domain,
                                                                       const eTypeExpression* type);
  bool conversionCheckIsNeeded(eConversionInfo* info, const eTypeExpression* target,
                               const eTypeExpression* source, const eTerm* term);
  bool checkNumericConversion_Literal_det(eConversionInfo* info, const eTypeExpression* target,
                                          const eLiteral* value);
  bool isSuperfluousConversion(eConversionInfo* info, const eTypeExpression* source,
                               const eTypeExpression* target, const eTerm* term);
  bool isSuperfluousConversion_notBoxed(const eTypeExpression* source, const eTypeExpression* target,
                                        const eTerm* term);
  bool checkSuperfluousConversion_det(eConversionInfo* info, const eTypeExpression* source,
                                      const eTypeExpression* target, const eTerm* term);

  // --- Binds, locations, shared terms (bindInformation.cpp) ------------------------------------
  void setExtraInfoForVariableBinding_IfNeed(const eLocation* where, const eTerm* value);
  void verify_IfBindingCannotBeOmitted(const eLocation* where, const eTerm* value);
  void updateInformation_eLocation(const eLocation* location);
  void verify_IfSameAsLinkIsCorrect(const eLocation* location);
  bool isDeletedClauseVariable(const eLocation* location);
  void tr_CalculatePossibleLocalSubroutine(eTermReferenceInfo* info);

  eClassImplementationScope* currentimplementation_;
  earlierClauseNodes* earlier_;
  earlierClauseNodes* older_;
  eClauseInfo* currentclause_ = nullptr;
  const visitorContext* visitorcontext_ = nullptr;
  bool needsobjectpredicatevaluecheck_ = true;
  bool isunderfactoperation_ = false;
  bool underretractfactdb_ = false;
  // Facts that some visited operation sets, and facts it reads.
  std::unordered_set<const eFactInfo*> factassert_;
  std::unordered_set<const eFactInfo*> factusage_;
  struct postponedClause {
    ePredicateInfo* predicate;
    eClauseInfo* clause;
    const eTerm* body;
  };
  std::vector<postponedClause> postponedlocalpredicateclause_;
  std::unordered_map<const ePredicateInfo*, std::size_t> firstpostponed_; // index of the first entry
  std::deque<ePredicateInfo*> usedlocalpredicate_;
  // The deleted variables of the clause `deletedvariablesof_`, taken at the first question about
  // that clause (few clauses ask any).
  std::unordered_set<const variableInfo*> deletedvariables_;
  const eClauseInfo* deletedvariablesof_ = nullptr;
  // Numeric properties by named domain, for the range checks of literals.
  struct numericAnswer {
    const eDomainInfo* domain = nullptr;
    std::optional<eTypeTools::numericTypeProperties> answer;
  };
  std::array<numericAnswer, 16> numericanswers_{};
};

} // namespace cvx::compiler::preGenerationCheck
