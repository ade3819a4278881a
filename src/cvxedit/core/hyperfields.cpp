// Hyperfield checks and column conversions.
#include "cvxedit/core/hyperfields.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/tokenizer.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Converts between visible and raw columns of a row, and reads or edits its hyperfields with them.
// A FieldSplit holds the row's runs, and field_RunAt walks them, counting raw and visible lengths
// side by side; the range checks and most edits start from the run and raw column it finds.
// Attribute 19 marks the visible text of a hyperfield, and runs of attribute 100 or more take raw
// columns but no visible ones. The row functions work on plain strings, while
// edit_CreateHyperField applies field_Wrap to the editor's selection and records the undo step.
bool invisible(const Run& r) {
  return r.attribute >= 100;
}

} // namespace

// The last marker seen is the whole state: a close marker means outside a hyperfield, which is
// also the start state, so empty text passes. In 11 "ab" 14 "x" 15 it goes 15, 11, 14, 15.
void field_CheckSequence(std::u16string_view text) {
  char16_t last = unitFieldClose;
  for (char16_t c : text) {
    bool open = last != unitFieldClose;
    if (c == unitFieldOpen && open) raiseEditorError(6901, fieldSequenceText);
    if (c == unitFieldSeparator && last != unitFieldOpen) raiseEditorError(6901, fieldSequenceText);
    if (c == unitFieldClose && last != unitFieldSeparator) raiseEditorError(6901, fieldSequenceText);
    if (c == u'\n' && open) raiseEditorError(6901, fieldSequenceText);
    if (c == unitFieldOpen || c == unitFieldSeparator || c == unitFieldClose) last = c;
  }
  if (last != unitFieldClose) raiseEditorError(6901, fieldSequenceText);
}

// Works without a split and does not check the marker order: a separator hides the rest up to the
// next close marker, or to the end of the line if there is none.
std::u16string field_VisibleText(std::u16string_view line) {
  std::u16string out;
  bool hidden = false;
  for (char16_t c : line) {
    if (c == unitFieldOpen) continue;
    if (c == unitFieldSeparator) {
      hidden = true;
      continue;
    }
    if (c == unitFieldClose) {
      hidden = false;
      continue;
    }
    if (!hidden) out.push_back(c);
  }
  return out;
}

FieldSplit::FieldSplit(std::u16string_view line) {
  tok_SplitFields(line, runs);
  // Relies on tok_SplitFields ending its list with a 0-length run. The walks below may then take
  // each entry as real text.
  runs.pop_back();
  for (const Run& r : runs)
    if (r.attribute >= 100 || r.attribute == 19) hasFields = true;
}

// Example used below: "ab", 11, "cd", 14, "x", 15, "e". Visible column 3 lies past "ab" and the
// opening marker, so it gives raw column 4 and offset 1.
int field_RunAt(const FieldSplit& split, int visibleColumn, int* run, int* offset) {
  int raw = 0;
  int visible = 0;
  for (std::size_t k = 0; k < split.runs.size(); ++k) {
    const Run& r = split.runs[k];
    if (invisible(r)) {
      raw += r.length;
      continue;
    }
    if (visibleColumn <= visible + r.length) {
      if (run) *run = static_cast<int>(k);
      if (offset) *offset = visibleColumn - visible;
      return raw + (visibleColumn - visible);
    }
    raw += r.length;
    visible += r.length;
  }
  // Past the last visible run no run holds the column, so callers must test for -1. The raw column
  // still counts on behind the row: visible column 6 of the example gives raw column 10.
  if (run) *run = -1;
  if (offset) *offset = 0;
  return raw + (visibleColumn - visible);
}

int field_VisibleToRaw(const FieldSplit& split, int visibleColumn) {
  return field_RunAt(split, visibleColumn);
}

int field_RawToVisible(const FieldSplit& split, int rawColumn) {
  int raw = 0;
  int visible = 0;
  for (const Run& r : split.runs) {
    // A raw column on a marker or in hidden text maps to the next visible column: in the example
    // the hidden "x", raw column 7, gives 5, the column of "e".
    if (rawColumn <= raw + r.length) return invisible(r) ? visible + 1 : visible + (rawColumn - raw);
    raw += r.length;
    if (!invisible(r)) visible += r.length;
  }
  return visible + (rawColumn - raw);
}

int field_At(const FieldSplit& split, int visibleColumn, bool firstCharacterFlag) {
  int run = -1;
  int offset = 0;
  field_RunAt(split, visibleColumn, &run, &offset);
  // The run is tested first because a column past the row's end has none to index.
  if (run < 0 || split.runs[run].attribute != 19) return 0;
  return firstCharacterFlag && offset == 1 ? 2 : 1;
}

// Tests the runs between both ends too, so a hyperfield in the middle also makes the range not
// plain. A reversed range gives 0; one that starts past the row's end gives 1, and one that only
// ends there is tested up to the last run.
int field_IsPlainRange(const FieldSplit& split, int first, int last) {
  if (first > last) return 0;
  int a = -1;
  int b = -1;
  field_RunAt(split, first, &a);
  field_RunAt(split, last, &b);
  if (a < 0) return 1;
  if (b < 0) b = static_cast<int>(split.runs.size()) - 1;
  for (int k = a; k <= b; ++k)
    if (split.runs[k].attribute == 19 || invisible(split.runs[k])) return 0;
  return 1;
}

namespace {

// The raw 0-based bounds [open, close] of the hyperfield whose visible text holds the column.
bool fieldBounds(std::u16string_view line, int visibleColumn, std::size_t& open, std::size_t& close) {
  // The run must be visible hyperfield text before the markers are searched; from plain text the
  // searches could find the markers of a neighbouring hyperfield.
  FieldSplit split(line);
  int run = -1;
  int raw = field_RunAt(split, visibleColumn, &run);
  if (run < 0 || split.runs[run].attribute != 19) return false;
  std::size_t at = static_cast<std::size_t>(raw - 1);
  open = line.rfind(unitFieldOpen, at);
  close = line.find(unitFieldClose, at);
  return open != std::u16string_view::npos && close != std::u16string_view::npos;
}

} // namespace

std::optional<std::pair<std::u16string, std::u16string>> field_Texts(std::u16string_view line,
                                                                     int visibleColumn) {
  std::size_t open = 0;
  std::size_t close = 0;
  if (!fieldBounds(line, visibleColumn, open, close)) return std::nullopt;
  std::size_t separator = line.find(unitFieldSeparator, open);
  // A separator that is absent or belongs to a later hyperfield counts as absent: all the text up
  // to the close marker is then visible and the hidden text is empty.
  if (separator == std::u16string_view::npos || separator > close) separator = close;
  std::u16string visible(line.substr(open + 1, separator - open - 1));
  std::u16string hidden(separator < close ? line.substr(separator + 1, close - separator - 1) : u"");
  // A hyperfield with empty hidden text gives the same result as no hyperfield at all.
  if (hidden.empty()) return std::nullopt;
  return std::make_pair(visible, hidden);
}

bool field_Unwrap(std::u16string& line, int visibleColumn) {
  std::size_t open = 0;
  std::size_t close = 0;
  if (!fieldBounds(line, visibleColumn, open, close)) return false;
  std::size_t separator = line.find(unitFieldSeparator, open);
  if (separator == std::u16string::npos || separator > close) separator = close;
  // The tail goes first so that the index of the opening marker stays valid for the second erase.
  line.erase(separator, close - separator + 1);
  line.erase(open, 1);
  return true;
}

bool field_DeleteVisibleRange(std::u16string& line, int first, int last, std::u16string* removed) {
  FieldSplit split(line);
  int visibleLength = 0;
  for (const Run& r : split.runs)
    if (!invisible(r)) visibleLength += r.length;
  // Columns count from 1: a range that starts before the line starts at its first column.
  first = std::max(first, 1);
  // A range with no visible text in the row is a success with nothing deleted, and removed keeps
  // its old content. Past these checks both ends lie on existing columns, so the run indices below
  // are not -1.
  if (first > visibleLength) return true;
  last = std::min(last, visibleLength);
  if (last < first) return true;
  int runA = -1;
  int offsetA = 0;
  int runB = -1;
  int offsetB = 0;
  int rawA = field_RunAt(split, first, &runA, &offsetA);
  int rawB = field_RunAt(split, last, &runB, &offsetB);
  // The range may start in a hyperfield only at its first character and, by the next test, end in
  // one only at its last.
  if (split.runs[runA].attribute == 19 && offsetA != 1) return false;
  if (split.runs[runB].attribute == 19 && offsetB != split.runs[runB].length) return false;
  // Deleting columns 3 to 4 of the example starts with bounds 3 and 5; the opening marker moves
  // the first to 2 and the close marker the second to 8, which leaves "abe".
  std::size_t from = static_cast<std::size_t>(rawA - 1);
  std::size_t to = static_cast<std::size_t>(rawB); // exclusive
  if (split.runs[runA].attribute == 19) --from;    // the opening marker goes too
  if (split.runs[runB].attribute == 19) {
    std::size_t close = line.find(unitFieldClose, to);
    if (close != std::u16string::npos) to = close + 1;
  }
  if (removed) *removed = line.substr(from, to - from);
  line.erase(from, to - from);
  return true;
}

std::optional<std::u16string> field_Wrap(std::u16string_view line, int first, int end,
                                         std::u16string_view hidden) {
  FieldSplit split(line);
  if (split.hasFields && end > first && !field_IsPlainRange(split, first, end - 1)) return std::nullopt;
  int rawFirst = field_VisibleToRaw(split, first) - 1;
  int rawEnd = field_VisibleToRaw(split, end) - 1;
  // A column past the row's end would make substr throw, so the hyperfield is put at the end
  // instead.
  rawFirst = std::min<int>(rawFirst, static_cast<int>(line.size()));
  rawEnd = std::clamp<int>(rawEnd, rawFirst, static_cast<int>(line.size()));
  std::u16string out(line.substr(0, rawFirst));
  out.push_back(unitFieldOpen);
  out += line.substr(rawFirst, rawEnd - rawFirst);
  out.push_back(unitFieldSeparator);
  out += hidden;
  out.push_back(unitFieldClose);
  out += line.substr(rawEnd);
  return out;
}

} // namespace cvx::edit

namespace cvx::edit {

// The read-only test comes first, so a read-only editor raises the error even when it has no
// hyperfields or no selection.
void edit_CreateHyperField(Editor& e, std::u16string_view hidden) {
  if (e.readOnly) raiseReadOnly(u"edit_CreateHyperField");
  if (!e.hyperMode || !e.selection.on) return;
  Place first = e.selection.first();
  Place last = e.selection.last();
  // A hyperfield cannot span rows, as field_CheckSequence rejects a line feed inside one.
  if (first.row != last.row) return;
  std::u16string old = e.readRow(first.row);
  std::optional<std::u16string> wrapped = field_Wrap(old, first.column, last.column, hidden);
  if (!wrapped) return;
  // Must be copied before the selection is switched off, as the undo record needs both states.
  Selection selectionBefore = e.selection;
  e.selection.on = 0;
  e.writeRow(first.row, *wrapped);
  UndoRecord r;
  r.kind = undoReplaceLine;
  r.text1 = old;
  r.text2 = *wrapped;
  r.selectionBefore = selectionBefore;
  r.selectionAfter = e.selection;
  // The caret is the same before and after, since wrapping adds no visible columns.
  e.pushUndo(std::move(r), e.caret(), e.caret());
}

} // namespace cvx::edit
