// The default walk of the parametrized visitor: every part is walked through the complete
// visitor object with the same phase parameter, except below a type expression, where the base's
// own code walks nested types. A term reference is walked once per visitor object.
#pragma once

#include "cvxc/eTree/eTermVisitor/walkLabel.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitor.h"

namespace cvx::compiler::eTree {

class parametrizedVisitorSupport : public parametrizedVisitor {
public:
  void visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) override;
  void visit_eTerm(const eTerm* term, phaseParameter& parameter) override;
  void visit_noTerm(phaseParameter& parameter) override;
  void visit_failTerm(eBaseTermInfo* info, phaseParameter& parameter) override;
  void visit_succeedTerm(eSucceedTermInfo* info, phaseParameter& parameter) override;
  void visit_cutTerm(eBaseTermInfo* info, phaseParameter& parameter) override;
  void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                     phaseParameter& parameter) override;
  void visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                    phaseParameter& parameter) override;
  void visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                            const eTerm* elsePart, phaseParameter& parameter) override;
  void visit_constant(eTermInfo* info, const eLiteral* literal, phaseParameter& parameter) override;
  void visit_erroneousValue(eBaseInfo* info, phaseParameter& parameter) override;
  void visit_location(eTermInfo* info, const eLocation* where, phaseParameter& parameter) override;
  void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector,
                       phaseParameter& parameter) override;
  void visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type,
                                phaseParameter& parameter) override;
  void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object, const eSelector* selector,
                                       phaseParameter& parameter) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments,
                             phaseParameter& parameter) override;
  void visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal,
                          phaseParameter& parameter) override;
  void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                        const eTerm* otherwise, phaseParameter& parameter) override;
  void visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched, const eFunctor* functor,
                          phaseParameter& parameter) override;
  void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                  phaseParameter& parameter) override;
  void visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                   phaseParameter& parameter) override;
  void visit_box(eTermInfo* info, const eTerm* value, phaseParameter& parameter) override;
  void visit_unbox(eTermInfo* info, const eTerm* value, phaseParameter& parameter) override;
  void visit_cutScope(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  void visit_typeLib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries,
                     phaseParameter& parameter) override;
  void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                           const eTerm* second, eFactOperationKind operation,
                           phaseParameter& parameter) override;
  void visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body,
                     phaseParameter& parameter) override;
  void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type, const eTerm* term,
                                 phaseParameter& parameter) override;
  void visit_childThis(eTermInfo* info, const eLocation* where, phaseParameter& parameter) override;
  void visit_notTerm(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  void visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name,
                                phaseParameter& parameter) override;
  void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                              phaseParameter& parameter) override;
  void visit_toBooleanOperation(eTermInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  void visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term,
                           phaseParameter& parameter) override;
  void visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error, const eTerm* handler,
                      phaseParameter& parameter) override;
  void visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always,
                         phaseParameter& parameter) override;
  void visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) override;
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                    const eTerm* result, const eTerm* body,
                                    phaseParameter& parameter) override;
  void visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  void visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) override;
  void visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) override;
  void visit_eMatch(const eMatch* match, phaseParameter& parameter) override;
  void visit_type(const eTypeExpression* type, phaseParameter& parameter) override;

private:
  walkLabel label_; // left on the references entered
  void visitTypeList(eList<eTypeExpression> types, phaseParameter& parameter);
};

} // namespace cvx::compiler::eTree
