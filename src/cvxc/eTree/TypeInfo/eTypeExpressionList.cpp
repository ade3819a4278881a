// Argument-type lists of arrow types: the three states, reads through chains of links, the
// setter that fixes the list at the end of a chain once, and the value another list copies.
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"

#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/entityException.h"

namespace cvx::compiler::eTree {

// One per arrow type: the state and the count in the base's word, then the items or the link.
static_assert(sizeof(void*) != 8 || sizeof(eTypeExpressionList) == 24);

void eTypeExpressionList::storeList(eList<eTypeExpression> types) {
  const std::uint32_t kept = spareBits() & (stateMask | madeFixedBit);
  if (types.size() < countLimit) {
    items_ = types.items;
    setSpareBits(kept | types.size() << countShift);
  } else {
    wide_ = holderRegion().make<eList<eTypeExpression>>(types);
    setSpareBits(kept | wideBit);
  }
}

eTypeExpressionList* eTypeExpressionList::_fixed(eList<eTypeExpression> types) {
  return currentRegion().make<eTypeExpressionList>(types);
}

eTypeExpressionList* eTypeExpressionList::_free() {
  return currentRegion().make<eTypeExpressionList>();
}

// Binding never links a list into its own chain, so every chain ends; it is followed in a loop.
const eTypeExpressionList* eTypeExpressionList::end() const {
  const eTypeExpressionList* at = this;
  while (at->ownState() == state::linked) at = at->link_;
  return at;
}

eTypeExpressionList* eTypeExpressionList::end() {
  eTypeExpressionList* at = this;
  while (at->ownState() == state::linked) at = at->link_;
  return at;
}

void eTypeExpressionList::list(eList<eTypeExpression> types) {
  eTypeExpressionList* target = end();
  if (target->ownState() == state::fixed) raiseFieldAlreadySet("value", classNameText);
  target->storeList(types);
  target->setOwnState(state::fixed);
  // An arrow type read through this list is another type now: remembered answers go.
  typeAnswers::forgetAll();
}

eList<eTypeExpression> eTypeExpressionList::list() const {
  eList<eTypeExpression> types;
  if (!_tryGetList(types))
    raiseEntityException(classNameText, u"list", u"eTypeExpressionList contains a free element");
  return types;
}

bool eTypeExpressionList::_tryGetList(eList<eTypeExpression>& types) const {
  // The hottest reader of arrow types. Most lists it reads are fixed themselves, with their count
  // among the state bits: one test tells those apart, before any link is followed.
  constexpr std::uint32_t fixedBits = static_cast<std::uint32_t>(state::fixed);
  const eTypeExpressionList* target = this;
  std::uint32_t bits = spareBits();
  while ((bits & (stateMask | wideBit)) != fixedBits) {
    if ((bits & stateMask) == fixedBits) {
      types = target->storedList();
      return true;
    }
    if ((bits & stateMask) != static_cast<std::uint32_t>(state::linked)) return false;
    target = target->link_;
    bits = target->spareBits();
  }
  types = {target->items_, bits >> countShift};
  return true;
}

eList<eTypeExpression> eTypeExpressionList::_getListOrEmpty() const {
  eList<eTypeExpression> types;
  return _tryGetList(types) ? types : eList<eTypeExpression>{};
}

std::size_t eTypeExpressionList::_getArity() const {
  return list().size();
}

eTypeExpressionList::value eTypeExpressionList::_getValue(eTypeExpressionList* object) {
  eList<eTypeExpression> types;
  if (object->_tryGetList(types)) return {state::fixed, types, nullptr};
  return {state::linked, {}, object};
}

void eTypeExpressionList::freeAgainListener(void* object, eUndoSource&) {
  auto* self = static_cast<eTypeExpressionList*>(object);
  self->link_ = nullptr;
  self->setSpareBits(self->spareBits() & madeFixedBit); // free, no count
  typeAnswers::forgetAll();
}

} // namespace cvx::compiler::eTree
