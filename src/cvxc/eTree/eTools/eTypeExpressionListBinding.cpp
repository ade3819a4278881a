// Binding and boxing of argument-type lists for type analysis: a free list takes the value of
// the list it is unified with once that list's types are boxed; every change is recorded on the
// caller's undo source. A list whose chain already ends in the list it is bound to stays as it is.
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree {

bool eTypeExpressionList::tryBind(eUndoSource& undo, eTypeExpressionList* other) {
  eTypeExpressionList* target = end();
  // Both already the same list: linking would make a chain without end.
  if (target == other->end()) return true;
  if (target->ownState() == state::fixed) return false;
  if (!other->tryBox(undo)) return false;
  const value v = _getValue(other);
  if (v.kind == state::linked) checkFieldStore(*target, v.link, "value");
  if (v.kind == state::fixed) {
    target->storeList(v.types);
  } else {
    target->setSpareBits(target->spareBits() & madeFixedBit); // no count
    target->link_ = v.link;
  }
  target->setOwnState(v.kind);
  undo.addActionListener({&freeAgainListener, target});
  typeAnswers::forgetAll();
  return true;
}

bool eTypeExpressionList::tryBox(eUndoSource& undo) {
  eList<eTypeExpression> types;
  if (!_tryGetList(types)) return true;
  return tryBoxList(undo, types);
}

bool eTypeExpressionList::tryBoxList(eUndoSource& undo, eList<eTypeExpression> types) {
  for (const eTypeExpression* type : types)
    if (!tryBox(undo, eTools::_getEffectiveType(type))) return false;
  return true;
}

bool eTypeExpressionList::tryBox(eUndoSource& undo, const eTypeExpression* type) {
  // A bound meta-variable is judged by its binding; only an unbound one is bound here.
  type = eTools::_getEffectiveType(type);
  if (is<eTypeExpression::boxtype>(type)) return true;
  if (is<eTypeExpression::typemetavariable>(type)) {
    eTypeMetaVariableInfo* variable = as<eTypeExpression::typemetavariable>(type).info;
    return variable->trySetType(undo, mkTypeExpression::boxtype(eTools::_mk_eTypeMetaVariable(u"BX")));
  }
  return !eTypeTools::isBoxNeeded(type);
}

} // namespace cvx::compiler::eTree
