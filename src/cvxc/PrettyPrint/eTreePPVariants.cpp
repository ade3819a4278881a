// The listing, implementation and typed variants of the semantic-tree printer.
#include "cvxc/PrettyPrint/eTreePPVariants.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

void eTreePPlisting::pp_eTypeVariable(const eTypeVariable* variable) {
  if (is<eTypeVariable::anonymous>(variable)) {
    write(u"_");
    return;
  }
  eTreePP::pp_eTypeVariable(variable);
}

// Clauses are never printed inside clauses: a second one while the block is open is an error.
void eTreePP_type::pp_eClause(const eClause* clause) {
  if (localpp_)
    raiseEntityException(classNameText, u"pp_eClause", u"The single fact 'localpp' already has a value");
  localpp_ = std::make_unique<typeBlock>();
  localpp_->printer = std::make_unique<eTreePP>(localpp_->text, _getIndentSize() + 1);
  struct unsetAtEnd {
    std::unique_ptr<typeBlock>& block;
    ~unsetAtEnd() { block.reset(); }
  } unset{localpp_};
  eTreePP::pp_eClause(clause);
  nl();
  write(u"{");
  localpp_->text.forEachPiece([this](std::u16string_view piece) { write(piece); });
  nl();
  write(u"}");
  nl();
}

void eTreePP_type::pp_eTerm_cb(termCallback callback, const eTerm* term) {
  eTreePP::pp_eTerm_cb(callback, term);
  pp_eTerm_type(term);
}

void eTreePP_type::pp_eTerm_type(const eTerm* term) {
  if (!localpp_) return;
  eTreePP& p = *localpp_->printer;
  if (is<eTerm::anonymouspredicateterm>(term)) {
    eAnonymousPredicateTermInfo* info = as<eTerm::anonymouspredicateterm>(term).info;
    p.nl();
    p.write(std::u16string_view(info->predicateName()), u" : ");
    p.pp_eTypeExpression(info->_getType());
    return;
  }
  const eTypeExpression* type = eTools::_getType(term);
  if (is<eTypeExpression::notypeexpression>(type)) return;
  p.nl();
  // Every subterm gets a line: a term's text stops a fixed depth below it and after a fixed length,
  // so that the block of a deeply nested clause grows with the clause, not with the square of its
  // depth.
  const std::uint32_t level = p._getIndentSize();
  struct noLimitsAtEnd {
    eTreePP& printer;
    ~noLimitsAtEnd() {
      printer.setTextBudget(std::nullopt);
      printer.setTermDepthLimit(std::nullopt);
    }
  } noLimits{p};
  p.setTextBudget(maximalTypedTermText);
  p.setTermDepthLimit(maximalTypedTermDepth);
  try {
    p.pp_eTerm(term);
  } catch (const ppOutputStream::textBudgetSpent&) {
    p.setTextBudget(std::nullopt);
    p.setIndentSize(level);
    p.write(u"...");
  }
  p.setTextBudget(std::nullopt);
  p.setTermDepthLimit(std::nullopt);
  p.write(u" : ");
  p.pp_eTypeExpression(type);
}

} // namespace cvx::compiler::PrettyPrint
