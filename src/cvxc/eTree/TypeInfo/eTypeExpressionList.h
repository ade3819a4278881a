// The argument types of an arrow type: a list fixed to its types, an open (free) list that type
// analysis binds later, or a list linked to another list and read through it. Readers follow the
// links to the list at the end of the chain; binding and boxing for type analysis record what
// they change on an undo source so that a trial binding can be taken back.
#pragma once

#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eUndoSource.h"

#include <cstddef>

namespace cvx::compiler::eTree {

class eTypeExpressionList : public eInfoObject {
public:
  enum class state : unsigned char { free, fixed, linked };
  // What another list stores to become equal to a list: its types, or a link to it.
  struct value {
    state kind; // fixed or linked
    eList<eTypeExpression> types;
    eTypeExpressionList* link;
  };

  eTypeExpressionList() = default;
  explicit eTypeExpressionList(eList<eTypeExpression> fixed) {
    storeList(fixed);
    setSpareBits(spareBits() | static_cast<std::uint32_t>(state::fixed) | madeFixedBit);
  }

  // A list fixed to the given types.
  static eTypeExpressionList* _fixed(eList<eTypeExpression> types);
  // A free list.
  static eTypeExpressionList* _free();

  state ownState() const { return static_cast<state>(spareBits() & stateMask); }
  // Made with its types: no binding or undo ever changes it (a list fixed later may be freed again).
  bool isMadeFixed() const { return (spareBits() & madeFixedBit) != 0; }
  // The list at the end of this list's chain of links.
  const eTypeExpressionList* end() const;
  eTypeExpressionList* end();
  bool isOpen() const { return end()->ownState() == state::free; }

  // Fixes the list at the end of the chain; run-time error 311 when it is fixed already.
  void list(eList<eTypeExpression> types);
  // The list; while it is open the exception "eTypeExpressionList contains a free element".
  eList<eTypeExpression> list() const;
  // The list; false (and nothing written) while it is open.
  bool _tryGetList(eList<eTypeExpression>& types) const;
  // The list, or the empty list while it is open.
  eList<eTypeExpression> _getListOrEmpty() const;
  // The number of types; the exception of list() while open.
  std::size_t _getArity() const;
  static value _getValue(eTypeExpressionList* object);

  // Binds this list to the other: succeeds unchanged when both chains end in the same list,
  // fails when this chain ends in a fixed list or the other's types cannot be boxed; otherwise
  // the end of this chain takes the other's value, with an undo action that frees it again.
  bool tryBind(eUndoSource& undo, eTypeExpressionList* other);
  // Every type of the list is or becomes boxed (a free list succeeds as it is).
  bool tryBox(eUndoSource& undo);
  static bool tryBoxList(eUndoSource& undo, eList<eTypeExpression> types);
  // The type is boxed, needs no box, or is an unbound meta-variable that becomes a box of a
  // fresh meta-variable "BX".
  static bool tryBox(eUndoSource& undo, const eTypeExpression* type);

  CVX_INFO_CLASS(eTypeExpressionList)

private:
  static void freeAgainListener(void* object, eUndoSource& source);
  void setOwnState(state kind) {
    setSpareBits((spareBits() & ~stateMask) | static_cast<std::uint32_t>(kind));
  }
  // Keeps the types of a fixed list (the state is set by the caller).
  void storeList(eList<eTypeExpression> types);
  // The types kept by storeList.
  eList<eTypeExpression> storedList() const {
    if (spareBits() & wideBit) return *wide_;
    return {items_, spareBits() >> countShift};
  }

  // The state (two bits), whether made fixed, and the count of a fixed list's types are in the
  // base's spare bits. A count too large for them is kept with the items in the region instead,
  // the field then pointing to that list. A list reads its items only while fixed and its link
  // only while linked, so the two share a word: one is made for every arrow type.
  static constexpr std::uint32_t stateMask = 3;
  static constexpr std::uint32_t madeFixedBit = 4;
  static constexpr std::uint32_t wideBit = 8;
  static constexpr std::uint32_t countShift = 4;
  static constexpr std::uint32_t countLimit = 1u << (spareBitCount - countShift);
  union {
    const eTypeExpression* const* items_ = nullptr; // fixed: the first of the count of types
    const eList<eTypeExpression>* wide_;            // fixed, with wideBit: the list
    eTypeExpressionList* link_;                     // linked
  };
};

} // namespace cvx::compiler::eTree
