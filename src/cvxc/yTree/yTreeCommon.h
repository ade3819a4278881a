// Common ground of the syntax-tree model: the cursor type every node carries, the list, reference
// and text types (from the builder interface, which the parser shares), and the tests that tell a node's
// alternative
// (`is`) and view it as that alternative (`as`). Include yTree.h for the whole model.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/sourceFileNumbers.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"
#include "runtimeCore/symbolTable.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cvx::compiler::yTree {

// The run-wide number of a node's file (the numbering answers inline for the last file asked, and
// nodes are made file by file).
inline std::uint32_t nodeFileNumber(const basicTypes::sourceFile* file) {
  return sourceFileNumber(file);
}

// A value kept in the bytes of its type without their alignment: the fields of cursors and names
// that follow a node's kind byte without a gap. It reads as the value.
template <class T> class yUnaligned {
public:
  yUnaligned() = default;
  yUnaligned(T value) { std::memcpy(bytes_, &value, sizeof value); }
  operator T() const {
    T value;
    std::memcpy(&value, bytes_, sizeof value);
    return value;
  }

private:
  unsigned char bytes_[sizeof(T)];
};

// A node's source range kept packed: the file's run-wide 24-bit number and the two positions, in
// 11 bytes of no alignment, so that it follows a node's kind byte and the kind and the cursor
// take 12 bytes together (a cursor with its file pointer takes 16 aligned to 8); nodes are made
// by the million. It is made from the cursor the parser hands over and reads as one.
struct yCursor {
  std::uint8_t fileNumberBytes[3];
  yUnaligned<basicTypes::packedCursor> start;
  yUnaligned<basicTypes::packedCursor> end;

  yCursor() : fileNumberBytes{}, start(0), end(0) {}
  yCursor(const basicTypes::cursor& c) : yCursor(c, nodeFileNumber(c.file)) {}
  // The positions only: the builder writes the file's number together with the node's kind byte
  // in front of it, in one store.
  struct numberWrittenApart {};
  yCursor(const basicTypes::cursor& c, numberWrittenApart) { copyPositions(c); }
  // `fileNumber`: the number of c.file, known to the caller (below 2^24: the numbering sees to
  // it). Two stores: the number's four bytes (the fourth, 0, is the first of the start position's,
  // written next) and both positions.
  yCursor(const basicTypes::cursor& c, std::uint32_t fileNumber) {
    std::memcpy(this, &fileNumber, sizeof fileNumber);
    copyPositions(c);
  }
  std::uint32_t fileNumber() const {
    return fileNumberBytes[0] | std::uint32_t{fileNumberBytes[1]} << 8 |
           std::uint32_t{fileNumberBytes[2]} << 16;
  }
  operator basicTypes::cursor() const {
    return basicTypes::cursor{sourceFileOfNumber(fileNumber()), start, end};
  }
  // Both positions at once (they lie side by side in both cursors).
  void copyPositions(const basicTypes::cursor& c) {
    static_assert(offsetof(basicTypes::cursor, end) == offsetof(basicTypes::cursor, start) + 4);
    std::memcpy(reinterpret_cast<unsigned char*>(this) + 3, &c.start, 8);
  }
  friend bool operator==(const yCursor& a, const yCursor& b) {
    return a.fileNumber() == b.fileNumber() && basicTypes::packedCursor(a.start) == b.start &&
           basicTypes::packedCursor(a.end) == b.end;
  }
};
static_assert(sizeof(yCursor) == 11 && alignof(yCursor) == 1);
static_assert(offsetof(yCursor, start) == 3 && offsetof(yCursor, end) == 7,
              "the positions follow the number");

// Copies a text into the tree's memory at `to` (room for exactly its units). The texts of names
// and literals are a few units long, for which a call of memcpy costs more than the copy.
inline void copyUnits(char16_t* to, std::u16string_view units) {
  const char16_t* from = units.data();
  std::size_t n = units.size();
  for (; n >= 4; n -= 4, from += 4, to += 4) std::memcpy(to, from, 4 * sizeof(char16_t));
  if (n >= 2) {
    std::memcpy(to, from, 2 * sizeof(char16_t));
    n -= 2, from += 2, to += 2;
  }
  if (n) *to = *from;
}
using ySymbol = runtime::Symbol;

// Alternatives of a choice type derive from it and carry `static constexpr Kind tag`.
template <class Alternative, class Base> bool is(const Base* node) {
  return node->kind == Alternative::tag;
}

template <class Alternative, class Base> const Alternative& as(const Base* node) {
  assert(node->kind == Alternative::tag);
  return static_cast<const Alternative&>(*node);
}
template <class Alternative, class Base> bool is(yRef<Base> node) {
  return is<Alternative>(node.get());
}
template <class Alternative, class Base> const Alternative& as(yRef<Base> node) {
  return as<Alternative>(node.get());
}

} // namespace cvx::compiler::yTree
