// Rows, columns and character positions. A column counts visible characters from 1 (in
// hyperfield mode the markers and the hidden text take none); a display column expands tabs to
// the next multiple of the tab size; a character position counts every stored unit of the whole
// text from 1 and one more for every hard row end (a soft break counts nothing).
#pragma once

#include "cvxedit/core/selection.h"

#include <string>
#include <string_view>

namespace cvx::edit {

class Editor;

// The number of visible characters of a row's stored text.
int line_VisibleLength(std::u16string_view text, bool hyperMode);
// The 0-based raw index at which visible column `column` stands (the text's length beyond it).
int line_RawIndex(std::u16string_view text, int column, bool hyperMode);
// The visible column of a 0-based raw index.
int line_ColumnOfRaw(std::u16string_view text, int rawIndex, bool hyperMode);
// Whether a tab stands in the text.
bool line_HoldsTab(std::u16string_view text);
// The display column (1-based) of the visible character at `column`.
int line_DisplayColumn(std::u16string_view text, int column, int tabSize, bool hyperMode);
// The row's text with tabs expanded to blanks (markers and hidden text kept as they are).
std::u16string line_ExpandTabs(std::u16string_view text, int tabSize, bool hyperMode);
// The first `limit` units of line_ExpandTabs(text, tabSize, hyperMode) (all of them when it has
// fewer), without expanding the rest of the row: a view of the text itself when no tab stands
// in that prefix, else of `scratch`, which receives the expansion.
std::u16string_view line_ExpandedPrefix(std::u16string_view text, int tabSize, bool hyperMode,
                                        std::size_t limit, std::u16string& scratch);
// The units a buffer needs for the row's text, terminator included.
int line_RowBufferLength(std::u16string_view text, bool expandTabs, int tabSize, bool hyperMode);

// Character position of a place (0 when it cannot be formed as a positive 32-bit value).
long long line_PositionOf(Editor& editor, int row, int column);
// The place of a character position; true when the position exists exactly.
bool line_PlaceOfPosition(Editor& editor, long long position, Place& place);

} // namespace cvx::edit
