// The source files the options name, in command-line order: their texts one after another in one
// buffer, each found by where it starts. A run of many files keeps each name once, without a
// string object and its own block around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler {

class sourceNameList {
public:
  sourceNameList() = default;
  sourceNameList(std::initializer_list<std::u16string_view> names) {
    for (std::u16string_view name : names) push_back(name);
  }
  sourceNameList(const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) push_back(name);
  }

  void push_back(std::u16string_view name) {
    starts_.push_back(static_cast<std::uint32_t>(units_.size()));
    units_.append(name);
  }
  // Gives back the room kept for more names once the list is complete.
  void shrinkToFit() {
    units_.shrink_to_fit();
    starts_.shrink_to_fit();
  }

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::u16string_view operator[](std::size_t k) const {
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : units_.size();
    return std::u16string_view(units_).substr(starts_[k], end - starts_[k]);
  }

  // The names in order, as views into the list.
  class iterator {
  public:
    iterator(const sourceNameList& list, std::size_t k) : list_(&list), k_(k) {}
    std::u16string_view operator*() const { return (*list_)[k_]; }
    iterator& operator++() {
      ++k_;
      return *this;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

  private:
    const sourceNameList* list_;
    std::size_t k_;
  };
  using const_iterator = iterator;
  using value_type = std::u16string_view;
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, size()}; }

  friend bool operator==(const sourceNameList&, const sourceNameList&) = default;
  friend bool operator==(const sourceNameList& list, const std::vector<std::u16string>& names) {
    if (list.size() != names.size()) return false;
    for (std::size_t k = 0; k < names.size(); ++k)
      if (list[k] != names[k]) return false;
    return true;
  }

private:
  std::u16string units_;
  std::vector<std::uint32_t> starts_;
};

} // namespace cvx::compiler
