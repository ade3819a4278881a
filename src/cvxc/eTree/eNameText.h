// The text of a name in the semantic tree, in one word where a text view takes two: the address
// of its units in the low 48 bits and their count in the high 16. A name is short and its units
// lie at a user-space address, so nearly every text packs; a text of 65,535 units or more (or at
// an address beyond 48 bits) is kept as a view in memory of its own for the run and the word
// refers to that view. It reads as a text view: it converts to one, compares with one, and offers
// the reading operations that names need.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace cvx::compiler::eTree {

class eNameText {
public:
  constexpr eNameText() = default;
  eNameText(std::u16string_view text) : bits_(fitsInOneWord(text) ? packed(text) : referred(text)) {}
  // From what reads as a text view (a literal, a string, a syntax-tree text).
  template <class T>
  requires(std::is_convertible_v<const T&, std::u16string_view> && !std::is_same_v<T, eNameText>)
      eNameText(const T& text)
      : eNameText(std::u16string_view(text)) {}

  std::u16string_view view() const {
    const auto units = static_cast<std::size_t>(bits_ >> addressBits);
    const std::uint64_t address = bits_ & addressMask;
    if (units == referredMark) return *reinterpret_cast<const std::u16string_view*>(address);
    return {reinterpret_cast<const char16_t*>(address), units};
  }
  operator std::u16string_view() const { return view(); }

  std::size_t size() const { return view().size(); }
  std::size_t length() const { return view().size(); }
  bool empty() const { return view().empty(); }
  const char16_t* data() const { return view().data(); }
  const char16_t* begin() const { return view().data(); }
  const char16_t* end() const { return view().data() + view().size(); }
  char16_t front() const { return view().front(); }
  char16_t back() const { return view().back(); }
  char16_t operator[](std::size_t i) const { return view()[i]; }
  std::u16string_view substr(std::size_t from, std::size_t count = std::u16string_view::npos) const {
    return view().substr(from, count);
  }
  int compare(std::u16string_view other) const { return view().compare(other); }
  bool starts_with(std::u16string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::u16string_view suffix) const { return view().ends_with(suffix); }
  std::size_t find(char16_t unit, std::size_t from = 0) const { return view().find(unit, from); }
  std::size_t find(std::u16string_view text, std::size_t from = 0) const { return view().find(text, from); }

  friend bool operator==(eNameText a, std::u16string_view b) { return a.view() == b; }
  friend bool operator==(eNameText a, const char16_t* b) { return a.view() == std::u16string_view(b); }
  friend std::strong_ordering operator<=>(eNameText a, std::u16string_view b) { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(eNameText a, const char16_t* b) {
    return a.view() <=> std::u16string_view(b);
  }

private:
  static constexpr unsigned addressBits = 48;
  static constexpr std::uint64_t addressMask = (std::uint64_t{1} << addressBits) - 1;
  static constexpr std::size_t referredMark = 0xFFFF; // the count of a text kept as a view elsewhere

  static bool fitsInOneWord(std::u16string_view text) {
    return text.size() < referredMark && (reinterpret_cast<std::uintptr_t>(text.data()) & ~addressMask) == 0;
  }
  static std::uint64_t packed(std::u16string_view text) {
    return std::uint64_t{text.size()} << addressBits | reinterpret_cast<std::uintptr_t>(text.data());
  }
  // The text's view kept for the run (its units stay where they are), referred to.
  static std::uint64_t referred(std::u16string_view text);

  std::uint64_t bits_ = 0;
};
static_assert(sizeof(eNameText) == 8);

} // namespace cvx::compiler::eTree
