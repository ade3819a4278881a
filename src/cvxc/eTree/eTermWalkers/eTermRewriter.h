// The interface of a rewriting pass over terms: one operation per term kind that receives the
// node's parts and returns the term that takes its place, and operations for term lists,
// locations, case lists, literals, type expressions and type names.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class eTermRewriter {
public:
  virtual ~eTermRewriter() = default;

  virtual eList<eTerm> _visit_eTerm_list(eList<eTerm> terms) = 0;
  virtual const eTerm* _visit_eTerm(const eTerm* term) = 0;
  virtual const eTerm* _visit_noTerm() = 0;
  virtual const eTerm* _visit_failTerm(eBaseTermInfo* info) = 0;
  virtual const eTerm* _visit_succeedTerm(eSucceedTermInfo* info) = 0;
  virtual const eTerm* _visit_cutTerm(eBaseTermInfo* info) = 0;
  virtual const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                             const eTerm* thenPart, const eTerm* elsePart) = 0;
  virtual const eTerm* _visit_constant(eTermInfo* info, const eLiteral* literal) = 0;
  virtual const eTerm* _visit_erroneousValue(eBaseInfo* info) = 0;
  virtual const eTerm* _visit_location(eTermInfo* info, const eLocation* where) = 0;
  virtual const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                        const eSelector* selector) = 0;
  virtual const eTerm* _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) = 0;
  virtual const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                        const eSelector* selector) = 0;
  virtual const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                              eList<eTerm> arguments) = 0;
  virtual const eTerm* _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                           const eLiteral* literal) = 0;
  virtual const eTerm* _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                         const eTerm* otherwise) = 0;
  virtual const eTerm* _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                           const eFunctor* functor) = 0;
  virtual const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) = 0;
  virtual const eTerm* _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual const eTerm* _visit_box(eTermInfo* info, const eTerm* value) = 0;
  virtual const eTerm* _visit_unbox(eTermInfo* info, const eTerm* value) = 0;
  virtual const eTerm* _visit_cutScope(eFormulaInfo* info, const eTerm* goal) = 0;
  virtual const eTerm* _visit_typeLib(eTermInfo* info, const eTypeName* name,
                                      eList<eTerm> parameterLibraries) = 0;
  virtual const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                            const eTerm* second, eFactOperationKind operation) = 0;
  virtual const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) = 0;
  virtual const eTerm* _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                                  const eTerm* term) = 0;
  virtual const eTerm* _visit_childThis(eTermInfo* info, const eLocation* where) = 0;
  virtual const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal) = 0;
  virtual const eTerm* _visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable,
                                                 eName name) = 0;
  virtual const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected,
                                               const eTerm* goal) = 0;
  virtual const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) = 0;
  virtual const eTerm* _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                            const eTerm* term) = 0;
  virtual const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                                       const eTerm* handler) = 0;
  virtual const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) = 0;
  virtual const eTerm* _visit_termReference(eTermReferenceInfo* info) = 0;
  // arguments: nullptr when the anonymous predicate has no parameter list.
  virtual const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                     const eList<eTerm>* arguments, const eTerm* result,
                                                     const eTerm* body) = 0;
  virtual const eLocation* _visit_eLocation(const eLocation* location) = 0;
  virtual eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) = 0;
  virtual const eLiteral* _visit_eLiteral(const eLiteral* literal) = 0;
  virtual const eTypeExpression* _visit_type(const eTypeExpression* type) = 0;
  virtual const eTypeName* _visit_eTypeName(const eTypeName* name) = 0;
};

} // namespace cvx::compiler::eTree
