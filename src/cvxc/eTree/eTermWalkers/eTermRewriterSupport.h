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
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  const eTerm* _visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__)) override;
#include "cvxc/eTree/eTermOperations.inc"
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
