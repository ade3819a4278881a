// The identity rewriting of terms: each default enters the parts of its node in a fixed order,
// always through the complete pass object, and builds a new node with the same information
// object. A pass inherits it and overrides the kinds it changes. Type expressions are rewritten
// by the base's own code below their top; deep terms continue on fresh stack segments.
#pragma once

#include "cvxc/eTree/eTermVisitor/walkLabel.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriter.h"
#include "cvxc/eTree/eTermWalkers/unchangedTermKeeping.h"

#include <memory>
#include <type_traits>

namespace cvx::compiler::eTree {

class eTermRewriterSupport : public eTermRewriter, protected unchangedTermKeeping {
public:
  eTermRewriterSupport() = default;
  // A rewriter whose walk gives back a tree equal to its input.
  static std::unique_ptr<eTermRewriter> _new();

  eList<eTerm> _visit_eTerm_list(eList<eTerm> terms) override;
  const eTerm* _visit_eTerm(const eTerm* term) override;
  const eTerm* _visit_noTerm() override;
  const eTerm* _visit_failTerm(eBaseTermInfo* info) override;
  const eTerm* _visit_succeedTerm(eSucceedTermInfo* info) override;
  const eTerm* _visit_cutTerm(eBaseTermInfo* info) override;
  const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart) override;
  const eTerm* _visit_constant(eTermInfo* info, const eLiteral* literal) override;
  const eTerm* _visit_erroneousValue(eBaseInfo* info) override;
  const eTerm* _visit_location(eTermInfo* info, const eLocation* where) override;
  const eTerm* _visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                const eSelector* selector) override;
  const eTerm* _visit_termTypeExpression(eBaseInfo* info, const eTypeExpression* type) override;
  const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                const eSelector* selector) override;
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                      eList<eTerm> arguments) override;
  const eTerm* _visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched,
                                   const eLiteral* literal) override;
  const eTerm* _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                 const eTerm* otherwise) override;
  const eTerm* _visit_functorMatch(eUnifyTermInfo* info, const eLocation* matched,
                                   const eFunctor* functor) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  const eTerm* _visit_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_box(eTermInfo* info, const eTerm* value) override;
  const eTerm* _visit_unbox(eTermInfo* info, const eTerm* value) override;
  const eTerm* _visit_cutScope(eFormulaInfo* info, const eTerm* goal) override;
  const eTerm* _visit_typeLib(eTermInfo* info, const eTypeName* name,
                              eList<eTerm> parameterLibraries) override;
  const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                    const eTerm* second, eFactOperationKind operation) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  const eTerm* _visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                          const eTerm* term) override;
  const eTerm* _visit_childThis(eTermInfo* info, const eLocation* where) override;
  const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal) override;
  const eTerm* _visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name) override;
  const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) override;
  const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) override;
  const eTerm* _visit_hasDomainTerm(eFormulaInfo* info, const eTypeExpression* type,
                                    const eTerm* term) override;
  const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                               const eTerm* handler) override;
  const eTerm* _visit_finallyTerm(eFormulaInfo* info, const eTerm* goal, const eTerm* always) override;
  const eTerm* _visit_termReference(eTermReferenceInfo* info) override;
  // arguments: nullptr when the anonymous predicate has no parameter list.
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body) override;
  const eLocation* _visit_eLocation(const eLocation* location) override;
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) override;
  const eLiteral* _visit_eLiteral(const eLiteral* literal) override;
  const eTypeExpression* _visit_type(const eTypeExpression* type) override;
  const eTypeName* _visit_eTypeName(const eTypeName* name) override;

protected:
  // Called from the constructor of a pass whose class overrides neither _visit_eTerm nor
  // _visit_andTerm: the conjunctions nested in a conjunction, either way, are then rewritten in
  // one loop instead of one nested call per link (bodies are long conjunctions nested to the
  // left). The result, the order of the parts' operations and the nodes built stay the same.
  template <class Pass> void walkConjunctionsInOneLoop() {
    static_assert(
        std::is_same_v<decltype(&Pass::_visit_eTerm), decltype(&eTermRewriterSupport::_visit_eTerm)>,
        "the loop would pass over the pass's own _visit_eTerm");
    static_assert(
        std::is_same_v<decltype(&Pass::_visit_andTerm), decltype(&eTermRewriterSupport::_visit_andTerm)>,
        "the loop would pass over the pass's own _visit_andTerm");
    conjunctionsInOneLoop_ = true;
  }

private:
  walkLabel label_; // left on the references entered
  bool conjunctionsInOneLoop_ = false;
  // One part of a conjunction: a conjunction nested in it is rewritten in the loop.
  const eTerm* _visit_conjunct(const eTerm* term);
  // The conjunction of the rewritten parts: the walked one itself when the pass keeps unchanged
  // terms and nothing changed.
  const eTerm* conjunctionOf(eFormulaInfo* info, const eTerm* left, const eTerm* right);
  eList<eTypeExpression> _visit_type_list(eList<eTypeExpression> types);
  const eMatch* _visit_eMatch(const eMatch* match);
};

} // namespace cvx::compiler::eTree
