// Argument-type lists of arrow types.
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"

#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::eTree {

eTypeExpressionList* eTypeExpressionList::_fixed(eList<eTypeExpression> types) {
  return currentRegion().make<eTypeExpressionList>(types);
}

eTypeExpressionList* eTypeExpressionList::_new_open() {
  return currentRegion().make<eTypeExpressionList>();
}

void eTypeExpressionList::bind(eList<eTypeExpression> types) {
  list_ = types;
  isFixed_ = true;
}

eList<eTypeExpression> eTypeExpressionList::list() const {
  if (!isFixed_) raiseEntityException(classNameText, u"list", u"eTypeExpressionList contains a free element");
  return list_;
}

void eTypeExpressionList::dumpFields(eInfoDump& out) const {
  out.flag("isOpen", !isFixed_);
  out.beginList("list", list_.size());
  for (const eTypeExpression* t : list_) out.node("", t);
  out.endList();
}

} // namespace cvx::compiler::eTree
