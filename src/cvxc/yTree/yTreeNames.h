// Names in the syntax tree: an identifier's range, interned symbol and text as written, packed to
// follow a node's kind byte, and the name kept inside the node that holds it.
#pragma once

#include "cvxc/yTree/yTreeCommon.h"
#include "cvxcgen/parser/treeSpace.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace cvx::compiler::yTree {

struct yName;

// A name's symbol kept in 8 bytes of no alignment. It reads as the symbol, and as its text.
class ySymbolField {
public:
  ySymbolField(ySymbol symbol) : symbol_(symbol) {}
  ySymbol get() const { return symbol_; }
  operator ySymbol() const { return symbol_; }
  operator std::u16string_view() const { return get(); }

private:
  yUnaligned<ySymbol> symbol_;
};

// A name's own text, for a name whose text differs from its symbol's: the count of units, then
// the units. It lies apart from the tree's nodes, in memory that outlives the tree (the semantic
// tree keeps names' texts after the syntax tree is released), aligned to 8 bytes so that a name
// reaches it with 31 bits. Made by `construct` in bytesFor(length) bytes.
struct alignas(8) yNameUnits {
  std::uint32_t length;

  const char16_t* units() const {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + sizeof length);
  }
  std::u16string_view view() const { return {units(), length}; }
  static constexpr std::size_t bytesFor(std::size_t length) {
    return (sizeof(std::uint32_t) + length * sizeof(char16_t) + alignof(yNameUnits) - 1) &
           ~(alignof(yNameUnits) - 1);
  }
  static const yNameUnits* construct(void* memory, std::u16string_view text) {
    auto* own = ::new (memory) yNameUnits{static_cast<std::uint32_t>(text.size())};
    copyUnits(const_cast<char16_t*>(own->units()), text);
    return own;
  }
};

// A name's text as written, kept in 4 bytes inside its name. Most names are written as their
// symbol (lower case) and read the symbol's units: the field holds their count. The others refer
// to their own units (a yNameUnits in the tree space, by its distance from the space's base in
// units of 8 bytes). It reads as a text view. It only exists inside a name (it finds the symbol
// through the name around it), so it cannot be copied: take the view instead.
class yNameText {
public:
  yNameText(const yNameText&) = delete;
  yNameText& operator=(const yNameText&) = delete;

  operator std::u16string_view() const { return view(); }
  std::u16string_view view() const { return {data(), size()}; }
  inline const char16_t* data() const;
  std::size_t size() const { return own() ? ownUnits()->length : std::uint32_t(lengthOrOwn_) >> 1; }
  bool empty() const { return size() == 0; }
  char16_t operator[](std::size_t i) const { return data()[i]; }
  const char16_t* begin() const { return data(); }
  const char16_t* end() const { return data() + size(); }
  friend bool operator==(const yNameText& a, std::u16string_view b) { return a.view() == b; }

private:
  friend struct yName;
  static constexpr std::size_t ownUnit = alignof(yNameUnits);
  yNameText(std::uint32_t length, const yNameUnits* own) : lengthOrOwn_(own ? ownRef(own) : length << 1) {}
  static std::uint32_t ownRef(const yNameUnits* own) {
    const auto distance =
        reinterpret_cast<std::uintptr_t>(own) - reinterpret_cast<std::uintptr_t>(treeSpace::base);
    assert(treeSpace::holds(own) && distance / ownUnit < (std::uintptr_t{1} << 31));
    return static_cast<std::uint32_t>(distance / ownUnit) << 1 | 1u;
  }
  bool own() const { return (std::uint32_t(lengthOrOwn_) & 1u) != 0; }
  const yNameUnits* ownUnits() const {
    return reinterpret_cast<const yNameUnits*>(treeSpace::base +
                                               std::uintptr_t(std::uint32_t(lengthOrOwn_) >> 1) * ownUnit);
  }

  yUnaligned<std::uint32_t> lengthOrOwn_;
};

// An identifier: its range, the interned lower-case form (its identity) and the text as written,
// in 23 bytes of no alignment, so that a node that holds a name as its last field after its kind
// byte (a named term, a variable) takes 24 bytes. Names are the most frequent nodes. A name whose
// text differs from its symbol's refers to its own units (`ownUnitsFor`), made apart from the
// nodes. Only the builder makes names.
struct yName {
  yCursor cursor;
  yNameText text;
  ySymbolField symbol;

  // Whether a name written as `written` reads the symbol's units (else it needs its own).
  static bool sharesSymbolText(ySymbol interned, std::u16string_view written) {
    if (!interned || written.empty()) return false;
    if (written.data() == interned) return interned[written.size()] == u'\0';
    for (std::size_t i = 0; i < written.size(); ++i)
      if (interned[i] == u'\0' || interned[i] != written[i]) return false;
    return interned[written.size()] == u'\0';
  }
  // Makes the name in `memory` (sizeof(yName) bytes). `own`: the name's own units, or nullptr
  // where sharesSymbolText holds for it.
  static const yName* construct(void* memory, const yCursor& position, ySymbol interned,
                                std::u16string_view written, const yNameUnits* own) {
    return ::new (memory) yName(position, interned, static_cast<std::uint32_t>(written.size()), own);
  }
  // The same with the cursor made in place from `c` and `number` (c.file's number, or
  // yCursor::numberWrittenApart), not copied from one made before.
  template <class FileNumber>
  static const yName* construct(void* memory, const basicTypes::cursor& c, FileNumber number,
                                ySymbol interned, std::u16string_view written, const yNameUnits* own) {
    return ::new (memory) yName(c, number, interned, static_cast<std::uint32_t>(written.size()), own);
  }

  yName(const yName&) = delete;
  yName& operator=(const yName&) = delete;

private:
  friend class yInlineName;
  yName(const yCursor& position, ySymbol interned, std::uint32_t length, const yNameUnits* own)
      : cursor(position), text(length, own), symbol(interned) {}
  template <class FileNumber>
  yName(const basicTypes::cursor& c, FileNumber number, ySymbol interned, std::uint32_t length,
        const yNameUnits* own)
      : cursor(c, number), text(length, own), symbol(interned) {}
};
static_assert(sizeof(yName) == 23 && alignof(yName) == 1, "a name is meant to follow a kind byte");

// A name kept inside the node that holds it, as that node's last field right after its kind byte:
// a named term or a variable is one node of 24 bytes instead of two. It reads as the pointer to a
// name that a separate name node would be. Only the builder makes such nodes.
class yInlineName {
public:
  // `own`: the name's own units, or nullptr where yName::sharesSymbolText holds for it.
  yInlineName(const yCursor& position, ySymbol interned, std::u16string_view written, const yNameUnits* own)
      : name_(position, interned, static_cast<std::uint32_t>(written.size()), own) {}
  // With the cursor made in place (as yName::construct).
  template <class FileNumber>
  yInlineName(const basicTypes::cursor& c, FileNumber number, ySymbol interned, std::u16string_view written,
              const yNameUnits* own)
      : name_(c, number, interned, static_cast<std::uint32_t>(written.size()), own) {}
  yInlineName(const yInlineName&) = delete;
  yInlineName& operator=(const yInlineName&) = delete;

  const yName* operator->() const { return &name_; }
  const yName& operator*() const { return name_; }
  operator const yName*() const { return &name_; }

private:
  yName name_;
};
static_assert(sizeof(yInlineName) == sizeof(yName) && alignof(yInlineName) == alignof(yName));

inline const char16_t* yNameText::data() const {
  if (own()) return ownUnits()->units();
  const auto* name =
      reinterpret_cast<const yName*>(reinterpret_cast<const char*>(this) - offsetof(yName, text));
  return name->symbol.get();
}

} // namespace cvx::compiler::yTree
