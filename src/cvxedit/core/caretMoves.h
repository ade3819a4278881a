// Caret movements by character, row, page, word, line and file, each with or without extending
// the selection, and the go-to operations.
#pragma once

namespace cvx::edit {

class Editor;

enum class CaretMove {
  left,
  right,
  up,
  down,
  pageUp,
  pageDown,
  wordLeft,
  wordRight,
  home,
  end,
  fileHome,
  fileEnd
};

// Moves the caret; returns whether it moved. No undo record.
bool caret_Move(Editor& editor, CaretMove move, bool extend);
// Puts the caret on the row closest to `caretX` in `row` (vertical moves keep the caret's x).
void caret_KeepX(Editor& editor, int row);

} // namespace cvx::edit
