// The appearance of one row as painting and the HTML copy see it: the row's text with tabs
// expanded (hyperfield markers and hidden text left out) and its runs with the selection
// spliced in (kind 20 selected text, 200 and 201 the rest of the row, 201 inside a selection).
#pragma once

#include "cvxedit/core/colourTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::edit {

class Editor;

struct RowLook {
  std::u16string text;   // display text: tabs expanded, hidden parts removed
  std::vector<Run> runs; // over `text`, ending with a 0-length run
  int coloringType = 5;
};

// The display range [start, end) of the selection on a row (1-based display indices; 20,000 for
// "to the row's end"), or (0, 0) when the row holds none of it.
std::pair<int, int> paint_SelectedRange(Editor& editor, int row);

// The look of `row`; `state` carries the colouring state from the row before (plain store) and
// leaves with the row's end state. With `withSelection` the selected range is spliced in.
RowLook paint_RowLook(Editor& editor, int row, std::uint32_t& state, bool withSelection);

// The carried colouring state at the end of the row before `row` (0 for row 1 and in the
// word-wrap store).
std::uint32_t paint_StateBefore(Editor& editor, int row);

} // namespace cvx::edit
