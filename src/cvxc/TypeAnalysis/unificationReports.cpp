// The unifications that turn a failure into a diagnostic of the item being analysed: a type
// mismatch (c504) or a value where a formula stands (c502). Both go on after reporting.
#include "cvxc/Support/message/message.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::typeUnification {

void unify_cursor(eValidityInfo& validity, const cursor& position, const eTypeExpression* a,
                  const eTypeExpression* b) {
  if (tryUnify(a, b)) return;
  validity.errorAndContinue(
      position, message::typemismatch(eTree::eTypeTools::_format(a), eTree::eTypeTools::_format(b)));
}

void unify_info(eValidityInfo& validity, eTermInfo& term, const eTypeExpression* type,
                const eTypeExpression* contextType) {
  unify_cursor(validity, term._getCursor(), type, contextType);
  term.setType(type);
  term.setContextType(contextType);
}

void expect_formula(eValidityInfo& validity, const eCursorInfo& info, const eTypeExpression* contextType) {
  if (tryUnify(contextType, eTree::mkTypeExpression::notypeexpression())) return;
  validity.errorAndContinue(info._getCursor(), message::formulainsteadofexpr());
}

} // namespace cvx::compiler::typeUnification
