// A read-only walk over terms that hands a phase parameter to every step: one operation per term
// kind and for lists, locations, case lists, literals, matches and the terms inside types.
#pragma once

#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

namespace cvx::compiler::eTree {

class parametrizedVisitor {
public:
  virtual ~parametrizedVisitor() = default;
  virtual void visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) = 0;
  virtual void visit_eTerm(const eTerm* term, phaseParameter& parameter) = 0;
  virtual void visit_noTerm(phaseParameter& parameter) = 0;
  virtual void visit_failTerm(eBaseTermInfo* info, phaseParameter& parameter) = 0;
  virtual void visit_succeedTerm(eSucceedTermInfo* info, phaseParameter& parameter) = 0;
  virtual void visit_cutTerm(eBaseTermInfo* info, phaseParameter& parameter) = 0;
  virtual void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                             phaseParameter& parameter) = 0;
  virtual void visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                            phaseParameter& parameter) = 0;
  virtual void visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                    const eTerm* elsePart, phaseParameter& parameter) = 0;
  virtual void visit_constant(eTermInfo* info, const eLiteral* literal, phaseParameter& parameter) = 0;
  virtual void visit_erroneousValue(eBaseInfo* info, phaseParameter& parameter) = 0;
  virtual void visit_location(eTermInfo* info, const eLocation* where, phaseParameter& parameter) = 0;
  virtual void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector,
                               phaseParameter& parameter) = 0;
  virtual void visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type,
                                        phaseParameter& parameter) = 0;
  virtual void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                               const eSelector* selector, phaseParameter& parameter) = 0;
  virtual void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments,
                                     phaseParameter& parameter) = 0;
  virtual void visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal,
                                  phaseParameter& parameter) = 0;
  virtual void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                const eTerm* otherwise, phaseParameter& parameter) = 0;
  virtual void visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched, const eFunctor* functor,
                                  phaseParameter& parameter) = 0;
  virtual void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                          phaseParameter& parameter) = 0;
  virtual void visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                           phaseParameter& parameter) = 0;
  virtual void visit_box(eTermInfo* info, const eTerm* value, phaseParameter& parameter) = 0;
  virtual void visit_unbox(eTermInfo* info, const eTerm* value, phaseParameter& parameter) = 0;
  virtual void visit_cutScope(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) = 0;
  virtual void visit_typeLib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries,
                             phaseParameter& parameter) = 0;
  virtual void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* where,
                                   const eTerm* second, eFactOperationKind operation,
                                   phaseParameter& parameter) = 0;
  virtual void visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body,
                             phaseParameter& parameter) = 0;
  virtual void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                         const eTerm* term, phaseParameter& parameter) = 0;
  virtual void visit_childThis(eTermInfo* info, const eLocation* where, phaseParameter& parameter) = 0;
  virtual void visit_notTerm(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) = 0;
  virtual void visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name,
                                        phaseParameter& parameter) = 0;
  virtual void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                      phaseParameter& parameter) = 0;
  virtual void visit_toBooleanOperation(eTermInfo* info, const eTerm* goal, phaseParameter& parameter) = 0;
  virtual void visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term,
                                   phaseParameter& parameter) = 0;
  virtual void visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                              const eTerm* handler, phaseParameter& parameter) = 0;
  virtual void visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always,
                                 phaseParameter& parameter) = 0;
  virtual void visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) = 0;
  virtual void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                            const eTerm* result, const eTerm* body,
                                            phaseParameter& parameter) = 0;
  virtual void visit_eLocation(const eLocation* location, phaseParameter& parameter) = 0;
  virtual void visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) = 0;
  virtual void visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) = 0;
  virtual void visit_eMatch(const eMatch* match, phaseParameter& parameter) = 0;
  virtual void visit_type(const eTypeExpression* type, phaseParameter& parameter) = 0;
};

} // namespace cvx::compiler::eTree
