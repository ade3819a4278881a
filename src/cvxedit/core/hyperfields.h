// Hyperfields: marked ranges of a row stored as 11, visible text, 14, hidden text, 15. Visible
// columns skip the markers and the hidden text; raw columns count every stored unit. The
// conversions work on the row's hyperfield split (tok_SplitFields).
#pragma once

#include "cvxedit/core/colourTables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

// Raises 6901 "wrong sequence of hyperfields" when markers come out of order, a line feed lies
// inside a hyperfield, or the text ends inside one.
void field_CheckSequence(std::u16string_view text);

// The row's visible text (markers and hidden text removed).
std::u16string field_VisibleText(std::u16string_view line);

struct FieldSplit {
  std::vector<Run> runs; // without the 0-length end
  bool hasFields = false;
  explicit FieldSplit(std::u16string_view line);
};

// The raw column (1-based) of a visible column; run and offset (1-based) of the run that holds it.
int field_RunAt(const FieldSplit& split, int visibleColumn, int* run = nullptr, int* offset = nullptr);
int field_VisibleToRaw(const FieldSplit& split, int visibleColumn);
int field_RawToVisible(const FieldSplit& split, int rawColumn);
// 1 in hyperfield visible text (2 instead at its first character when asked), else 0.
int field_At(const FieldSplit& split, int visibleColumn, bool firstCharacterFlag);
int field_IsPlainRange(const FieldSplit& split, int first, int last);
// The visible and hidden text of the hyperfield whose visible text holds the column.
std::optional<std::pair<std::u16string, std::u16string>> field_Texts(std::u16string_view line,
                                                                     int visibleColumn);
// Removes the hyperfield at the column, keeping its visible text; false when there is none.
bool field_Unwrap(std::u16string& line, int visibleColumn);
// Deletes visible columns first..last with hyperfields as wholes; false (line unchanged) when the
// range cuts a hyperfield.
bool field_DeleteVisibleRange(std::u16string& line, int first, int last, std::u16string* removed = nullptr);
// The row with a new hyperfield over visible columns [first, end) and the hidden text; none when
// the range is not plain.
std::optional<std::u16string> field_Wrap(std::u16string_view line, int first, int end,
                                         std::u16string_view hidden);

} // namespace cvx::edit

namespace cvx::edit {

class Editor;

// Turns the selection (on one row) into a hyperfield with the hidden text; nothing in editors
// without hyperfields. 6910 "edit_CreateHyperField: Editor is read-only" on a read-only editor.
void edit_CreateHyperField(Editor& editor, std::u16string_view hidden);

} // namespace cvx::edit
