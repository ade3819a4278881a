// The selection of an editor: the anchor (where it started) and the end (which follows the
// caret), each a (column, row) place; empty when both are equal.
#pragma once

#include <cstdint>

namespace cvx::edit {

struct Place {
  int row = 1;
  int column = 1;
  bool operator==(const Place&) const = default;
};

// Whether a lies at or after b.
inline bool sel_IsAtOrAfter(Place a, Place b) {
  return a.row > b.row || (a.row == b.row && a.column >= b.column);
}

struct Selection {
  std::int32_t on = 0;
  std::int32_t startColumn = 0;
  std::int32_t startRow = 0;
  std::int32_t endColumn = 0;
  std::int32_t endRow = 0;

  Place anchor() const { return {startRow, startColumn}; }
  Place end() const { return {endRow, endColumn}; }
  bool active() const { return on != 0 && !(anchor() == end()); }
  // The two ends in text order.
  Place first() const { return sel_IsAtOrAfter(end(), anchor()) ? anchor() : end(); }
  Place last() const { return sel_IsAtOrAfter(end(), anchor()) ? end() : anchor(); }
  static Selection between(Place anchor, Place end) {
    return {1, anchor.column, anchor.row, end.column, end.row};
  }
  bool operator==(const Selection&) const = default;
};

} // namespace cvx::edit
