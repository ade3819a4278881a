// Operations over cursors and modes: comparison and joining of source ranges, the predefined
// cursor, the mode words. Only _fromToCursor reports anything (an internal error).
#include "cvxc/Support/basicTypes/basicTypes.h"

#include "cvxc/Support/enumTexts.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "runtimeCore/symbolTable.h"

namespace cvx::compiler::basicTypes {

// Its null file makes it neutral in _fromToCursor: joined with a cursor that has a file, it yields
// that other cursor. The static is built once, on the first call, and callers share it by
// reference.
const cursor& _createPredefinedCursor() {
  static const cursor predefined{nullptr, predefinedPosition, predefinedPosition};
  return predefined;
}

bool isPredefinedCursor(const cursor& c) {
  return c.start == predefinedPosition;
}

compareResult _compare_packedCursor(packedCursor a, packedCursor b) {
  const auto pa = cvx::runtime::unpackCursor(a);
  const auto pb = cvx::runtime::unpackCursor(b);
  if (pa.line != pb.line) return pa.line < pb.line ? compareResult::less : compareResult::greater;
  if (pa.column != pb.column) return pa.column < pb.column ? compareResult::less : compareResult::greater;
  return compareResult::equal;
}

cursor _mk_FromToCursor(const sourceFile* file, packedCursor fromStart, packedCursor fromEnd,
                        packedCursor toStart, packedCursor toEnd) {
  // Start and end are chosen independently, so the ranges may overlap, nest or lie apart. Joining
  // 2:5-2:9 with 2:7-3:1 gives 2:5-3:1, and a gap between two ranges becomes part of the result.
  const packedCursor start =
      _compare_packedCursor(fromStart, toStart) == compareResult::greater ? toStart : fromStart;
  const packedCursor end = _compare_packedCursor(fromEnd, toEnd) == compareResult::greater ? fromEnd : toEnd;
  return cursor{file, start, end};
}

cursor _fromToCursor(const cursor& from, const cursor& to) {
  // Accelerate the common case, two ranges of one file (every conjunction made joins the ranges
  // of its parts): packed positions order as plain numbers, line first.
  if (from.file == to.file && from.file != nullptr)
    return cursor{from.file, from.start <= to.start ? from.start : to.start,
                  from.end >= to.end ? from.end : to.end};
  // When neither cursor has a file, this test comes first and the result is to.
  if (from.file == nullptr) return to;
  if (to.file == nullptr) return from;
  if (from.file == to.file) return _mk_FromToCursor(from.file, from.start, from.end, to.start, to.end);
  messageMgr::internalErrorf(from, u"%s: FROM cursor file '%s' differs from TO cursor file '%s'",
                             u"fromToCursor", from.file->_getFileNameForErrorMessage(),
                             to.file->_getFileNameForErrorMessage());
}

bool isInsideCursor(const cursor& inner, const cursor& outer) {
  // Both bounds are inclusive, so a range lies inside itself. Two cursors without a file count as
  // the same file, and their positions decide.
  return outer.file == inner.file &&
         _compare_packedCursor(outer.start, inner.start) != compareResult::greater &&
         _compare_packedCursor(inner.end, outer.end) != compareResult::greater;
}

std::u16string _predicateMode2String(predicateMode mode) {
  return std::u16string(enumText<predicateMode::pm_erroneous, predicateMode::pm_nondeterm>(
      mode, {u"erroneous", u"failure", u"procedure", u"determ", u"multi", u"nondeterm"}, u"erroneous"));
}

std::optional<std::uint32_t> _tryGetUnsignedDecimal(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    // Testing after every digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is. Leading zeros are accepted: "007" gives 7.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

} // namespace cvx::compiler::basicTypes

namespace cvx::compiler::embeddedNames {

bool isNameOfPredefinedInterface(const char16_t* symbol) {
  static const cvx::runtime::Symbol object = cvx::runtime::InsertSymbol(u"object");
  // This compares pointers, not characters: symbol must come from the same symbol table, and an
  // equal text in another buffer does not match.
  return symbol == object;
}

} // namespace cvx::compiler::embeddedNames
