// A text composed unit by unit for the symbol table: kept on the stack while it is short, its
// symbol hash taken on the way, so that the table copies it without reading it again for the hash.
// Generated names (variables, lifted predicates and their closure domains) are composed with it.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"
#include "runtimeCore/symbolTable.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler {

class hashedSymbolText {
public:
  // Room for `capacity` units; more than that must not be put.
  explicit hashedSymbolText(std::size_t capacity) {
    if (capacity > onStackUnits) {
      onHeap_.resize(capacity);
      units_ = onHeap_.data();
    }
  }
  hashedSymbolText(const hashedSymbolText&) = delete;
  hashedSymbolText& operator=(const hashedSymbolText&) = delete;

  // Starts the text with one whose symbol hash is known already (the text must still be empty).
  void startWith(std::u16string_view text, std::uint32_t hash) {
    std::copy(text.begin(), text.end(), units_);
    length_ = text.size();
    hash_ = hash;
  }
  void put(char16_t unit) {
    units_[length_++] = unit;
    hash_ = runtime::symbolHashStep(hash_, unit);
  }
  void put(std::u16string_view text) {
    for (const char16_t unit : text) put(unit);
  }
  void putDecimal(std::uint32_t value) {
    char16_t digits[10];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
  }

  std::size_t size() const { return length_; }
  std::uint32_t hash() const { return hash_; }
  eTree::eSymbol insert() const { return runtime::InsertSymbolWithHash(units_, length_, hash_); }

private:
  static constexpr std::size_t onStackUnits = 96;
  char16_t onStack_[onStackUnits];
  std::u16string onHeap_;
  char16_t* units_ = onStack_;
  std::size_t length_ = 0;
  std::uint32_t hash_ = runtime::symbolHashSeed;
};

} // namespace cvx::compiler
