// The source files the options name, in command-line order: their texts one after another in one
// byte buffer, each found by where it starts, and each kept as what it adds to the name before it
// (see sourceNameList.cpp). Units that all fit in a byte (nearly every file name) take one byte
// each; others take two (little-endian), marked in the name's start. A run of many files keeps
// each name once, mostly only the part that tells it from its neighbour, without a string object
// and its own block around it.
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

  // Raises std::length_error when the names together pass 2 GB.
  void push_back(std::u16string_view name);
  // Gives back the room kept for more names once the list is complete.
  void shrinkToFit() {
    bytes_.shrink_to_fit();
    starts_.shrink_to_fit();
  }

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::u16string operator[](std::size_t k) const;
  // Whether the k-th name is `name` (without making a string of it).
  bool nameIs(std::size_t k, std::u16string_view name) const;

  // The names in order, each made on reading.
  class iterator {
  public:
    iterator(const sourceNameList& list, std::size_t k) : list_(&list), k_(k) {}
    std::u16string operator*() const { return (*list_)[k_]; }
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
  using value_type = std::u16string;
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, size()}; }

  friend bool operator==(const sourceNameList&, const sourceNameList&) = default;
  friend bool operator==(const sourceNameList& list, const std::vector<std::u16string>& names) {
    if (list.size() != names.size()) return false;
    for (std::size_t k = 0; k < names.size(); ++k)
      if (!list.nameIs(k, names[k])) return false;
    return true;
  }

private:
  // Makes `name`, which holds the name before the k-th (anything at a name kept whole), the k-th.
  void appendName(std::size_t k, std::u16string& name) const;

  std::string bytes_;
  std::vector<std::uint32_t> starts_; // the top bit marks a name of two bytes a unit
};

} // namespace cvx::compiler
