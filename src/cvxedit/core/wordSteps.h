// Words at a column and word steps over one row, from the tokenizer's word split: words are
// runs of letters, digits and "_", blanks are spaces and tabs, other characters form ordinary
// runs, and a hyperfield's visible text is one word.
#pragma once

#include <string_view>

namespace cvx::edit {

class Editor;

// 0 beyond the last run; 1 for a word (start and the column after its end); 2 for a blank or
// ordinary character (the column itself and the one after it).
int word_At(Editor& editor, std::u16string_view line, int column, int& start, int& end);
// The next word stop from `column`; returns 1 when the step has to go on in the neighbouring
// row, 0 when it ends in this one. blankOnly is the deletion mode (only blanks are passed);
// continued is set after the caller moved on to a neighbouring row.
int word_Step(Editor& editor, std::u16string_view line, int column, bool forward, bool blankOnly,
              bool continued, int& columnOut);

// The caret moves of a whole word left or right, crossing rows; no undo record.
void word_MoveCaret(Editor& editor, bool forward);

} // namespace cvx::edit
