// The base of the information objects that know their place in the source: the source range of
// the annotated node, and the class-wide override cursor that, while stored, replaces the cursor
// of every information object made. eCursorInfo is the interface of everything that answers
// _getCursor (the term-reference information answers it without an eBaseInfo part).
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/sourceFileNumbers.h"
#include "cvxc/eTree/eInfoFields.h"

namespace cvx::compiler::eTree {

using basicTypes::cursor;

class eCursorInfo : public eInfoObject {
public:
  virtual cursor _getCursor() const = 0;

protected:
  eCursorInfo() = default;
};

class eBaseInfo : public eCursorInfo {
public:
  // The initialisers: the given cursor, or the cursor another information object reports; a
  // stored override cursor replaces either.
  explicit eBaseInfo(const cursor& position);
  explicit eBaseInfo(const eCursorInfo& other);

  static eBaseInfo* _new(const cursor& position);
  static eBaseInfo* _new_info(const eCursorInfo& other);

  cursor _getCursor() const override {
    const std::uint32_t bits = spareBits();
    const std::uint32_t fileNumber = bits >> endBitCount;
    if (fileNumber == wideCursorMark) [[unlikely]]
      return wideCursor();
    return cursor{sourceFileOfNumber(fileNumber), start_, start_ + (bits & endMask)};
  }

  // Stores the override cursor; run-time error 311 when one is stored already (the first stays).
  static void setOverrideCursor(const cursor& position);
  // Removes the override cursor; nothing when none is stored.
  static void resetOverrideCursor();
  // The shared object of the predefined cursor, made on first request. It always carries the
  // predefined cursor, also when an override is stored at that moment.
  static eBaseInfo* _getPredefined();

  CVX_INFO_CLASS(eBaseInfo)

  // The initialiser that ignores the override cursor (the predefined object's).
  struct noOverride {};
  eBaseInfo(const cursor& position, noOverride);
  // The initialiser of the copies (the rewriting passes make them by the million): the other's
  // cursor as it is kept, without unpacking it; a stored override cursor replaces it.
  struct copiedCursor {};
  eBaseInfo(const eBaseInfo& other, copiedCursor);
  // The initialiser of a formula over two parts (the rewriting passes make one for every
  // conjunction): the range from the earlier start to the later end of the two others' cursors,
  // joined as they are kept, without unpacking them. Only for two cursors that joinAsKept accepts.
  struct joinedCursors {};
  eBaseInfo(const eBaseInfo& from, const eBaseInfo& to, joinedCursors);
  // Whether the two cursors join as they are kept: both packed, both of one file, and no override
  // cursor stored. The join is then the one basicTypes::_fromToCursor gives.
  static bool joinAsKept(const eBaseInfo& from, const eBaseInfo& to);

private:
  // The cursor, packed (information objects are made by the million): the start position in a
  // word of its own; the file's run-wide number and the end in the base's spare bits, the end as
  // its distance from the start in 16 bits (as packed positions: up to 15 lines further on). The
  // object then ends 4 bytes into a word, where the derived class's small fields go. A cursor
  // beyond that (a file numbered wideCursorMark or above, an end before the start or further
  // away) keeps its file number and end in a side field, and wideCursorMark as its number.
  static constexpr std::uint32_t endBitCount = 16;
  static constexpr std::uint32_t endMask = (1u << endBitCount) - 1;
  static constexpr std::uint32_t wideCursorMark = (1u << (spareBitCount - endBitCount)) - 1;

  void storeCursor(const cursor& position);
  [[gnu::noinline, gnu::cold]] void storeWideCursor(std::uint32_t fileNumber, basicTypes::packedCursor end);
  [[gnu::cold]] cursor wideCursor() const;

  basicTypes::packedCursor start_;
};

// Sets the override cursor for its lifetime and removes it on every way out (also when an error
// ends the copy it brackets).
class overrideCursorScope {
public:
  explicit overrideCursorScope(const cursor& position) { eBaseInfo::setOverrideCursor(position); }
  overrideCursorScope(const overrideCursorScope&) = delete;
  overrideCursorScope& operator=(const overrideCursorScope&) = delete;
  ~overrideCursorScope() { eBaseInfo::resetOverrideCursor(); }
};

} // namespace cvx::compiler::eTree
