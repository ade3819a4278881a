// The term visitor: one operation for each kind of term and for the parts terms contain
// (locations, literals, matches, type expressions, type names). Passes derive from
// eTermVisitorSupport, whose defaults walk every part in a fixed order.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class eTermVisitor {
public:
  virtual ~eTermVisitor() = default;

  virtual void visit_eTerm_list(eList<eTerm> terms) = 0;
  virtual void visit_eTerm(const eTerm* term) = 0;
  virtual void visit_noTerm() = 0;
  virtual void visit_failTerm(eBaseTermInfo* info) = 0;
  virtual void visit_succeedTerm(eSucceedTermInfo* info) = 0;
  virtual void visit_cutTerm(eBaseTermInfo* info) = 0;
  virtual void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual void visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual void visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                    const eTerm* elsePart) = 0;
  virtual void visit_constant(eTermInfo* info, const eLiteral* literal) = 0;
  virtual void visit_erroneousValue(eBaseInfo* info) = 0;
  virtual void visit_location(eTermInfo* info, const eLocation* where) = 0;
  virtual void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) = 0;
  virtual void visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) = 0;
  virtual void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                               const eSelector* selector) = 0;
  virtual void visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                     eList<eTerm> arguments) = 0;
  virtual void visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                  const eLiteral* literal) = 0;
  virtual void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                const eTerm* otherwise) = 0;
  virtual void visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                  const eFunctor* functor) = 0;
  virtual void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) = 0;
  virtual void visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) = 0;
  virtual void visit_box(eTermInfo* info, const eTerm* value) = 0;
  virtual void visit_unbox(eTermInfo* info, const eTerm* value) = 0;
  // A cut scope's information is a formula's.
  virtual void visit_cutScope(eFormulaInfo* info, const eTerm* goal) = 0;
  virtual void visit_typeLib(eBaseInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries) = 0;
  virtual void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                   const eTerm* second, eFactOperationKind operation) = 0;
  // A foreach's information is a formula's.
  virtual void visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) = 0;
  virtual void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                         const eTerm* term) = 0;
  virtual void visit_childThis(eTermInfo* info, const eLocation* where) = 0;
  // No term kind leads here; passes call it for exits of their own.
  virtual void visit_exitTerm(eBaseInfo* info) = 0;
  virtual void visit_notTerm(eFormulaInfo* info, const eTerm* goal) = 0;
  virtual void visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name) = 0;
  virtual void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) = 0;
  virtual void visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) = 0;
  virtual void visit_hasDomain(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term) = 0;
  virtual void visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                              const eTerm* handler) = 0;
  virtual void visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) = 0;
  virtual void visit_termReference(eTermReferenceInfo* info) = 0;
  // `arguments` is nullptr when no argument list was written.
  virtual void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                            const eTerm* result, const eTerm* body) = 0;
  virtual void visit_eLocation(const eLocation* location) = 0;
  virtual void visit_eMatch(const eMatch* match) = 0;
  virtual void visit_caseMatchList(eList<eCaseMatch> cases) = 0;
  virtual void visit_eLiteral(const eLiteral* literal) = 0;
  virtual void visit_eTypeExpression_list(eList<eTypeExpression> types) = 0;
  virtual void visit_eTypeExpression(const eTypeExpression* type) = 0;
  virtual void visit_eTypeName(const eTypeName* name) = 0;
};

} // namespace cvx::compiler::eTree
