// The identity rewriting with a phase parameter, from which the late optimisation passes derive.
#pragma once

#include "cvxc/eTree/eTermVisitor/walkLabel.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriter.h"
#include "cvxc/eTree/eTermWalkers/unchangedTermKeeping.h"

#include <memory>

namespace cvx::compiler::eTree {

class parametrizedRewriterSupport : public parametrizedRewriter, protected unchangedTermKeeping {
public:
  // The kinds whose rebuilt node the walk would replace by the original anyway (rebuiltUnchanged)
  // are not built when they would equal it.
  parametrizedRewriterSupport() { keepsUnchangedTerms_ = true; }
  // A rewriter whose walk gives back a tree equal to its input and calls no parameter operation.
  static std::unique_ptr<parametrizedRewriter> _new();

  eList<eTerm> _visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) override;
  const eTerm* _visit_eTerm(const eTerm* term, phaseParameter& parameter) override;
  const eTerm* _visit_noTerm(phaseParameter& parameter) override;
  const eTerm* _visit_failTerm(eBaseTermInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_succeedTerm(eSucceedTermInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_cutTerm(eBaseTermInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                              phaseParameter& parameter) override;
  const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                             phaseParameter& parameter) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart, phaseParameter& parameter) override;
  const eTerm* _visit_constant(eTermInfo* info, const eLiteral* literal, phaseParameter& parameter) override;
  const eTerm* _visit_erroneousValue(eBaseInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_location(eTermInfo* info, const eLocation* where, phaseParameter& parameter) override;
  // A location term, by default through `_visit_location` of its parts. A pass whose locations
  // come back as they are can keep the term itself instead of making an equal one to drop.
  virtual const eTerm* _visit_locationTerm(const eTerm* term, phaseParameter& parameter);
  // A conjunction, by default through `_visit_andTerm` of its parts; a pass that may give it back
  // unchanged can keep the term itself.
  virtual const eTerm* _visit_conjunctionTerm(const eTerm* term, phaseParameter& parameter);
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector,
                                phaseParameter& parameter) override;
  const eTerm* _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type,
                                         phaseParameter& parameter) override;
  const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                const eSelector* selector,
                                                phaseParameter& parameter) override;
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments,
                                      phaseParameter& parameter) override;
  const eTerm* _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal,
                                   phaseParameter& parameter) override;
  const eTerm* _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                 const eTerm* otherwise, phaseParameter& parameter) override;
  const eTerm* _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched, const eFunctor* functor,
                                   phaseParameter& parameter) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                           phaseParameter& parameter) override;
  const eTerm* _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                            phaseParameter& parameter) override;
  const eTerm* _visit_box(eTermInfo* info, const eTerm* value, phaseParameter& parameter) override;
  const eTerm* _visit_unbox(eTermInfo* info, const eTerm* value, phaseParameter& parameter) override;
  const eTerm* _visit_cutScope(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  const eTerm* _visit_typeLib(eTermInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries,
                              phaseParameter& parameter) override;
  const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                    const eTerm* second, eFactOperationKind operation,
                                    phaseParameter& parameter) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body,
                              phaseParameter& parameter) override;
  const eTerm* _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                          const eTerm* term, phaseParameter& parameter) override;
  const eTerm* _visit_childThis(eTermInfo* info, const eLocation* where, phaseParameter& parameter) override;
  const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  const eTerm* _visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name,
                                         phaseParameter& parameter) override;
  const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                       phaseParameter& parameter) override;
  const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal,
                                         phaseParameter& parameter) override;
  const eTerm* _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term,
                                    phaseParameter& parameter) override;
  const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                               const eTerm* handler, phaseParameter& parameter) override;
  const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always,
                                  phaseParameter& parameter) override;
  const eTerm* _visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body,
                                             phaseParameter& parameter) override;
  const eLocation* _visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) override;
  const eLiteral* _visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) override;
  const eMatch* _visit_eMatch(const eMatch* match, phaseParameter& parameter) override;
  const eTypeExpression* _visit_type(const eTypeExpression* type, phaseParameter& parameter) override;

protected:
  // Starts an unrelated walk with the same object: shared terms entered before count as new.
  void beginNewWalk() { label_.renew(); }

private:
  walkLabel label_; // left on the references entered
  eList<eTypeExpression> _visit_type_list(eList<eTypeExpression> types, phaseParameter& parameter);
};

} // namespace cvx::compiler::eTree
