// The four kinds of fields of information objects: a value with an initial value (a plain
// member), a required field whose reading before it is set raises run-time error 329, an
// at-most-one field whose second plain set raises run-time error 311, and a list kept in
// insertion order in the region of its holder. The errors are raised as the core's error
// exception, which ends the phases of the current source file.
#pragma once

#include "cvxc/eTree/eInfoObject.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace cvx::compiler::eTree {

// Run-time error 329 for the field of the class; does not return.
[[noreturn]] void raiseFieldHasNoValue(const char* field, std::u16string_view className);
// Run-time error 311 for the field of the class; does not return.
[[noreturn]] void raiseFieldAlreadySet(const char* field, std::u16string_view className);

// The region check of a store into a pointer field of `holder` (see checkRunStore).
template <class T> void checkFieldStore(const eInfoObject& holder, const T& value, const char* field) {
  if constexpr (std::is_pointer_v<T>) {
    if (regionChecksEnabled())
      checkRunStore(&holder, static_cast<const void*>(value), holder.className(), field);
  }
}

template <class T> class requiredField {
public:
  bool isSet() const { return set_; }
  const T& get(const eInfoObject& holder, const char* field) const {
    if (!set_) raiseFieldHasNoValue(field, holder.className());
    return value_;
  }
  void set(const eInfoObject& holder, const T& value, const char* field) {
    checkFieldStore(holder, value, field);
    value_ = value;
    set_ = true;
  }
  // For dumps: the value when set.
  const T* peekValue() const { return set_ ? &value_ : nullptr; }

private:
  T value_{};
  bool set_ = false;
};

// Pointer fields hold no separate flag: a null pointer is the unset field (no setter stores one),
// which keeps the information objects, made by the million, a word smaller per field.
template <class T> class requiredField<T*> {
public:
  bool isSet() const { return value_ != nullptr; }
  T* const& get(const eInfoObject& holder, const char* field) const {
    if (!value_) raiseFieldHasNoValue(field, holder.className());
    return value_;
  }
  void set(const eInfoObject& holder, T* value, const char* field) {
    checkFieldStore(holder, value, field);
    value_ = value;
  }
  T* const* peekValue() const { return value_ ? &value_ : nullptr; }

private:
  T* value_ = nullptr;
};

template <class T> class atMostOneField {
public:
  bool isSet() const { return set_; }
  // The value, or nullptr while the field is empty (the `_try` reading fails).
  const T* tryGet() const { return set_ ? &value_ : nullptr; }
  const T* peekValue() const { return tryGet(); }
  void set(const eInfoObject& holder, const T& value, const char* field) {
    if (set_) raiseFieldAlreadySet(field, holder.className());
    checkFieldStore(holder, value, field);
    value_ = value;
    set_ = true;
  }
  // Overwrites whatever it holds (the operations named reset or replace).
  void reset(const eInfoObject& holder, const T& value, const char* field) {
    checkFieldStore(holder, value, field);
    value_ = value;
    set_ = true;
  }
  void clear() {
    value_ = T{};
    set_ = false;
  }

private:
  T value_{};
  bool set_ = false;
};

// Pointer fields: a null pointer is the empty field (see requiredField<T*>).
template <class T> class atMostOneField<T*> {
public:
  bool isSet() const { return value_ != nullptr; }
  T* const* tryGet() const { return value_ ? &value_ : nullptr; }
  T* const* peekValue() const { return tryGet(); }
  void set(const eInfoObject& holder, T* value, const char* field) {
    if (value_) raiseFieldAlreadySet(field, holder.className());
    checkFieldStore(holder, value, field);
    value_ = value;
  }
  void reset(const eInfoObject& holder, T* value, const char* field) {
    checkFieldStore(holder, value, field);
    value_ = value;
  }
  void clear() { value_ = nullptr; }

private:
  T* value_ = nullptr;
};

// A list in insertion order; its cells live in the holder's region. Most lists of an
// information object stay empty, so the list's ends and length are made with its first element
// and an empty list costs one pointer.
template <class T> class listField {
  struct cell {
    T value;
    cell* next;
  };
  struct ends {
    cell* first;
    cell* last;
    std::size_t size;
  };

public:
  // A copy would share the cells: an element added through one would show in the other.
  listField() = default;
  listField(const listField&) = delete;
  listField& operator=(const listField&) = delete;

  class iterator {
  public:
    explicit iterator(const cell* c) : c_(c) {}
    const T& operator*() const { return c_->value; }
    iterator& operator++() {
      c_ = c_->next;
      return *this;
    }
    bool operator==(const iterator& other) const { return c_ == other.c_; }

  private:
    const cell* c_;
  };

  void add(const eInfoObject& holder, const T& value, const char* field) {
    add(holder, holder.holderRegion(), value, field);
  }
  // The same with the cells in `region`, for a holder whose owner empties that region once the
  // list is no longer read.
  void add(const eInfoObject& holder, eRegion& region, const T& value, const char* field) {
    checkFieldStore(holder, value, field);
    cell* c = region.template make<cell>(cell{value, nullptr});
    if (!ends_) ends_ = region.template make<ends>(ends{nullptr, nullptr, 0});
    (ends_->last ? ends_->last->next : ends_->first) = c;
    ends_->last = c;
    ++ends_->size;
  }
  void clear() { ends_ = nullptr; }
  // Unlinks every element the predicate holds for; the others keep their order.
  template <class Predicate> void removeIf(Predicate holds) {
    if (!ends_) return;
    cell** link = &ends_->first;
    ends_->last = nullptr;
    while (*link) {
      if (holds((*link)->value)) {
        *link = (*link)->next;
        --ends_->size;
      } else {
        ends_->last = *link;
        link = &(*link)->next;
      }
    }
  }
  const T* back() const { return ends_ && ends_->last ? &ends_->last->value : nullptr; }
  void removeBack() {
    const cell* target = ends_ ? ends_->last : nullptr;
    if (!target) return;
    removeIf([target, seen = false](const T& value) mutable {
      if (seen || &value != &target->value) return false;
      seen = true;
      return true;
    });
  }
  iterator begin() const { return iterator(ends_ ? ends_->first : nullptr); }
  iterator end() const { return iterator(nullptr); }
  std::size_t size() const { return ends_ ? ends_->size : 0; }
  bool empty() const { return size() == 0; }

private:
  ends* ends_ = nullptr;
};

} // namespace cvx::compiler::eTree
