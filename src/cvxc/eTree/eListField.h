// A node list that an information object is given whole and hands out whole, held in one word:
// null while the list is empty, else its items and count in the holder's region. Lists of this
// kind stay empty in most objects (until the later phases fill them), where an eList member
// would cost two words in every object.
#pragma once

#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::eTree {

template <class T> class eListField {
public:
  eListField() = default;
  // A copy would share the head: a list stored through one would show in the other.
  eListField(const eListField&) = delete;
  eListField& operator=(const eListField&) = delete;

  eList<T> get() const { return head_ ? *head_ : eList<T>{}; }
  std::uint32_t size() const { return head_ ? head_->size() : 0; }
  // Stores the list; a head made before is reused, so that storing again takes no memory.
  void set(const eInfoObject& holder, eList<T> list) {
    if (list.empty()) {
      head_ = nullptr;
    } else if (head_) {
      *head_ = list;
    } else {
      head_ = holder.holderRegion().template make<eList<T>>(list);
    }
  }
  void clear() { head_ = nullptr; }

private:
  eList<T>* head_ = nullptr;
};

} // namespace cvx::compiler::eTree
