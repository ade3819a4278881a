// The argument types of an arrow type: a list fixed when it is made, or an open list that type
// analysis binds later. Readers that need the list raise an exception while it is open; readers
// that can do without take it as empty.
#pragma once

#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class eTypeExpressionList : public eInfoObject {
public:
  eTypeExpressionList() = default;
  explicit eTypeExpressionList(eList<eTypeExpression> fixed) : list_(fixed), isFixed_(true) {}

  // A list fixed to the given types.
  static eTypeExpressionList* _fixed(eList<eTypeExpression> types);
  // An open list, bound later by bind.
  static eTypeExpressionList* _new_open();

  bool isOpen() const { return !isFixed_; }
  void bind(eList<eTypeExpression> types);
  // The list; while it is open the exception "eTypeExpressionList contains a free element".
  eList<eTypeExpression> list() const;
  // The list, or the empty list while it is open.
  virtual eList<eTypeExpression> _getListOrEmpty() const {
    return isFixed_ ? list_ : eList<eTypeExpression>{};
  }

  static constexpr std::u16string_view classNameText = u"eTree/eTypeExpressionList";
  std::u16string_view className() const override { return classNameText; }
  void dumpFields(eInfoDump& out) const override;

private:
  eList<eTypeExpression> list_;
  bool isFixed_ = false;
};

} // namespace cvx::compiler::eTree
