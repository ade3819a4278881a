// The expression reducer of phase 8: a rewriter that takes a normalised clause through two walks.
// The first ("simplification") evaluates operations on constants at compile time, records the
// constant values that reducible variables are bound to and puts them in at the uses that see
// them, decides matches from known values or from the range of the matched domain, and drops
// conversions that change nothing. The second ("binds removing") runs only when a bind was
// recorded and turns each bind whose value went everywhere into succeed. Values are visible in
// the local scope that recorded them and the scopes inside it (each branch of a disjunction,
// each part of an if-then-else, ...). One reducer object serves one clause.
#pragma once

#include "cvxc/Normalize/expressionsReductionState.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeForward.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cvx::compiler {

using namespace eTree;

class expressionsReduction final : public eTermRewriterSupport {
public:
  using reduceMode = expressionsReductionState::reduceMode;

  // The clause reduced; a clause in error comes back unchanged.
  static const eClause* _reduceClause(const eClause* clause, eClassImplementation* implementation);
  // The c527 warning for an unchecked conversion between a platform-dependent type and one that
  // is not, or none. Constants' values are checked with it too (the declaration pass).
  static std::optional<message::message>
  suspiciousConversion(eConversionInfo& info, const eTypeExpression* target, const eTerm* source);

  // Local scopes.
  const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart) override;
  const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal) override;
  const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) override;
  const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                               const eTerm* handler) override;
  const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) override;
  const eTerm* _visit_cutScope(eFormulaInfo* info, const eTerm* goal) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) override;
  const eTerm* _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                 const eTerm* otherwise) override;
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) override;
  const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                    const eTerm* second, eFactOperationKind operation) override;
  const eTerm* _visit_termReference(eTermReferenceInfo* info) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body) override;

  // Variables.
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  const eTerm* _visit_location(eTermInfo* info, const eLocation* where) override;
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override;
  const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                const eSelector* selector) override;

  // Applications, matches and conversions.
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                      eList<eTerm> arguments) override;
  const eTerm* _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                   const eLiteral* literal) override;
  const eTerm* _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                   const eFunctor* functor) override;
  const eTerm* _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                          const eTerm* term) override;
  const eTerm* _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) override;
  const eTerm* _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                    const eTerm* term) override;
  const eLiteral* _visit_eLiteral(const eLiteral* literal) override;
  const eTerm* _visit_constant(eTermInfo* info, const eLiteral* literal) override;
  const eTerm* _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override;

  // A named variable without a same-as location.
  static bool variableCanBeReduced(const eLocation* location);
  // A constant, or a name of a constant whose value is known.
  static bool isConstant_eTerm(const eTerm* term);

private:
  expressionsReduction(eClauseInfo& clause, eClassImplementation* implementation)
      : clause_(clause), implementation_(implementation) {
    keepsUnchangedTerms_ = true;
    walkConjunctionsInOneLoop<expressionsReduction>();
  }

  const eClause* _do_VisitClause(const eClause* clause, reduceMode mode);
  void initControlData();

  // Uses of THIS.
  void checkUsage_THIS_eLocation(const eLocation* location);
  void checkUsage_THIS_eSelector(const eSelector* selector);
  void checkUsage_THIS_fact(const eTerm* fact);
  void checkUsage_THIS_objectSelectorApplication(const eTerm* object, const eSelector* selector);
  bool needsTHIS_eTerm(const eTerm* term) const;
  // Entries, constructors and the finaliser of a monitor class.
  const eClause* _updateMonitorClause_IfAny(const eClause* clause);
  // c667 for a watched clause that did not use THIS.
  void report_IfTHISisNotNeed();
  const eTerm* _do_VisitLocalScope(const eTerm* term);

  // Binds and uses of variables.
  void saveBindInfo_IfNeed(const eLocation* where, const eTerm* value);
  const eTerm* _removeBindTerm_IfNeed(eBaseInfo* info, const eLocation* where, const eTerm* value);
  void mk_WarningExcessiveCode_IfNeed(const cursor& at, variableInfo* variable);
  void saveDebugInfo_IfNeed(eBaseInfo* info, variableInfo* variable, const eTerm* value);
  void markVariableBindingAsUnremovable_IfAny(const eLocation* location);
  static const eTerm* _mk_VariableValueCopy(const cursor& at, const eTerm* value);
  struct knownValue {
    eVariableInfo* variable;
    const eTerm* value;
  };
  std::optional<knownValue> tryGetVariableInfoAndValue_forUnification(const eLocation* location) const;
  const eTerm* _doVisitTerm_withSelector(const eSelector* selector, const eTerm* term);

  // Compile-time evaluation.
  calculate::termValue _calculate_eTerm(const eTerm* term, bool silent);
  const eTerm* _termValue_2_eTerm(eBaseInfo* info, const eTerm* replaced, const calculate::termValue& value);
  const eTerm* _visit_termApplication_Calculate2(const eTerm* term, const calculate::termValue& value,
                                                 calculate::termValue& out);
  bool _checkArgument_isErroneous(const eTerm* fact, bool byDefault);
  // A property holding a predicate value, applied: the value is read once into a "Prop" variable
  // that is called; nullptr when the rule does not apply.
  const eTerm* _visit_termApplication_tryRewriteProperty(eApplicationInfo* info, const eTerm* applied,
                                                         eList<eTerm> arguments, const eNamedTermInfo& named,
                                                         const eMemberDeclaration* declared);
  // The call of the set predicate that an assignment of a property is; nullptr when it is none.
  const eTerm* _tryHandlePropertyAssignment(const eTerm* fact);

  // Matches. A match with a property becomes a unification with a read of the property.
  const eTerm* _tryGetPropertyUsageTerm_literalMatch(const eLocation* matched, const eLiteral* literal);
  const eTerm* _mk_unifyTerm(eUnifyTermInfo* info, const eLocation* matched, const eTerm* value);
  const eTerm* _tryCalculateLiteralMatch_ByLocation(eUnifyTermInfo* info, const eLocation* matched,
                                                    const eLiteral* literal);
  const eTerm* _tryCalculateLiteral_byRange(eBaseInfo* info, const eTypeExpression* type,
                                            const eLiteral* literal);
  const eTerm* _tryCalculateFunctorMatch_ByLocation(eBaseInfo* info, const eLocation* matched,
                                                    const eFunctor* functor);
  void errorAndContinue_MustMatchFails(eUnifyTermInfo* info, const eLocation* matched,
                                       std::u16string_view text);

  // Unifications with a constant decided by the other side's range.
  const eTerm* _tryPostCalculate_unify(const calculate::termValue& value);
  const eTerm* _tryCalculate_unifyWithLiteral(eBaseInfo* info, const eLiteral* literal, const eTerm* other);

  // Conversions.
  // What a constant of the type in the (effective) context type needs: nothing when the type is
  // boxed; else whether the target (the context, unboxed when it is a box) differs from the context,
  // whether a conversion to it is needed and, if so, the target's numeric properties or, without
  // them, whether either type is inline.
  struct constantTyping {
    const eTypeExpression* type = nullptr;
    const eTypeExpression* context = nullptr;
    bool boxed = false;
    bool unboxes = false;
    bool conversionNeeded = false;
    std::optional<eTypeTools::numericTypeProperties> numeric;
    bool inlined = false;
  };
  const constantTyping& constantTypingOf(const eTypeExpression* type, const eTypeExpression* context);
  // The typing kept for a pair met in the clauses before, by what its two types are to a constant.
  struct rememberedTyping;
  static rememberedTyping& rememberedTypingOf(std::uintptr_t type, std::uintptr_t context);
  const eTerm* _visit_conversionOperation_Calculate(const eTerm* term);
  // c527 for an unchecked conversion between a platform-dependent type and one that is not.
  void checkSuspiciousConversion(eConversionInfo& info, const eTypeExpression* target, const eTerm* source);

  // Uses of members and of the domains that types name: announced to the member's attributes
  // (with the kinds the clause ignores) and recorded as dependencies of the implementation.
  void onUse(eTermInfo* info, const eSelector* selector);
  void onUse_eSelector(const eSelector* selector);
  void onUse_eMemberDeclaration(const eMemberDeclaration* declared, const eCursorInfo& user);
  void checkOnUse_typeExpression(const eTypeExpression* type);
  const eCursorInfo& useSiteOfScope(eScope* scope);

  eClauseInfo& clause_;
  eClassImplementation* implementation_;
  const ePredicateInfo* currentpredicateinfo_ = nullptr;
  expressionsReductionState state_;
  // Inside a deprecated predicate its uses of deprecated members are not reported.
  std::vector<attribute::attributeKind> ignoredattributes_inclause_;
  std::unordered_map<eScope*, eBaseInfo*> scopeUseSites_;
  constantTyping lastconstanttyping_;
};

} // namespace cvx::compiler
