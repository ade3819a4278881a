// Pixel points and the places they name: the caret's point, the place under a point (the
// mouse handlers' pointToCaret), the row geometry and the qualified word at the caret.
#pragma once

#include <string>

namespace cvx::edit {

class Editor;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The column of the row whose character holds pixel x of the text (scrolled x, left of the text
// counting as its start); a point in a character's right half counts for the next column. The
// column's left edge goes to leftEdge. Limited to 1..the row's length + 1.
int point_ColumnAt(Editor& editor, int row, int x, int& leftEdge);
// Puts the caret at the place under the point (view row from y, column from x); caretX becomes
// the column's left edge.
void point_ToCaret(Editor& editor, Point point);

// The caret's bottom-left point in the window.
Point edit_GetCaretPoint(Editor& editor);
// The character position under a point, with its row and column; 6903 for a point above the
// text (in the status line), 6908 when the position cannot be formed.
long long edit_GetPointPos(Editor& editor, Point point, int& column, int& row);
int edit_GetLineHeight(Editor& editor);
// The client height below the last full row.
int edit_GetLastLineHeight(Editor& editor);

struct QualifiedWord {
  std::u16string qualifier;
  std::u16string word;
  int row = 0;
  int qualifierStart = 0;
  int qualifierEnd = 0;
  int wordStart = 0;
  int wordEnd = 0;
};

// The word at the caret (or just before it) and the word in front of a ":" or "::" before it;
// false (the call fails) when there is no word and the caret column is 0 or less.
bool edit_GetWordWithClass(Editor& editor, QualifiedWord& out);

} // namespace cvx::edit
