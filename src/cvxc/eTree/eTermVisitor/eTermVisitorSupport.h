// The default walk of the term visitor: every operation visits the parts of its term in a fixed
// order, each visit a call on the complete visitor object, and does nothing else. A term
// reference is walked once per visitor object (its visit label is the last walker's own).
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitor.h"
#include "cvxc/eTree/eTermVisitor/walkLabel.h"

#include <memory>

namespace cvx::compiler::eTree {

class eTermVisitorSupport : public eTermVisitor {
public:
  eTermVisitorSupport() = default;
  // A visitor that walks everything and does nothing.
  static std::unique_ptr<eTermVisitor> _new();

  void visit_eTerm_list(eList<eTerm> terms) override;
  void visit_eTerm(const eTerm* term) override;
  void visit_noTerm() override;
  void visit_failTerm(eBaseTermInfo* info) override;
  void visit_succeedTerm(eSucceedTermInfo* info) override;
  void visit_cutTerm(eBaseTermInfo* info) override;
  void visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  void visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  void visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                            const eTerm* elsePart) override;
  void visit_constant(eTermInfo* info, const eLiteral* literal) override;
  void visit_erroneousValue(eBaseInfo* info) override;
  void visit_location(eTermInfo* info, const eLocation* where) override;
  void visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) override;
  void visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) override;
  void visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                       const eSelector* selector) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;
  void visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal) override;
  void visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                        const eTerm* otherwise) override;
  void visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched, const eFunctor* functor) override;
  void visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  void visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override;
  void visit_box(eTermInfo* info, const eTerm* value) override;
  void visit_unbox(eTermInfo* info, const eTerm* value) override;
  void visit_cutScope(eFormulaInfo* info, const eTerm* goal) override;
  void visit_typeLib(eBaseInfo* info, const eTypeName* name, eList<eTerm> parameterLibraries) override;
  void visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                           const eTerm* second, eFactOperationKind operation) override;
  void visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                 const eTerm* term) override;
  void visit_childThis(eTermInfo* info, const eLocation* where) override;
  void visit_exitTerm(eBaseInfo* info) override;
  void visit_notTerm(eFormulaInfo* info, const eTerm* goal) override;
  void visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name) override;
  void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) override;
  void visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) override;
  void visit_hasDomain(eFormulaInfo* info, const eTypeExpression* type, const eTerm* term) override;
  void visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                      const eTerm* handler) override;
  void visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) override;
  void visit_termReference(eTermReferenceInfo* info) override;
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                    const eTerm* result, const eTerm* body) override;
  void visit_eLocation(const eLocation* location) override;
  void visit_eMatch(const eMatch* match) override;
  void visit_caseMatchList(eList<eCaseMatch> cases) override;
  void visit_eLiteral(const eLiteral* literal) override;
  void visit_eTypeExpression_list(eList<eTypeExpression> types) override;
  void visit_eTypeExpression(const eTypeExpression* type) override;
  void visit_eTypeName(const eTypeName* name) override;

private:
  walkLabel label_; // left on the references entered
  void visit_eTypeNameOpt(const eTypeName* name);
  // The two bounds of a numeric type's range, lower first.
  void visitRange(const eRange* range);
};

} // namespace cvx::compiler::eTree
