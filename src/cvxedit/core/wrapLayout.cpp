// The word-wrap layout: row breaks, logical lines and the re-layout of lines after edits.
#include "cvxedit/core/wrapLayout.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/tokenizer.h"

#include <algorithm>

namespace cvx::edit {

namespace {

constexpr int blankRun = 15;
// A run of exactly this length is treated apart from ordinary text: at the start of a row it takes
// the row for itself.
constexpr int specialRunLength = 1000;
constexpr int scrollBarWidth = 16;

} // namespace

// Finds where the row that starts at firstRun ends. `text` must start at that run too. Returns 0
// when the rest needs no break, otherwise the 1-based column where the next row starts; a nonzero
// skip tells the caller to count off that many runs instead.
int wrap_BreakRow(Editor& e, int width, std::u16string_view text, const std::vector<Run>& runs,
                  std::size_t firstRun, int& skip) {
  if (firstRun < runs.size() && runs[firstRun].length == specialRunLength) {
    skip = 1;
    return specialRunLength;
  }
  skip = 0;
  int blankWidth = e.metrics.width(u" ");
  int tabSize = std::max(e.module.tabSize, 1);
  long long x = 0;
  int column = 0; // display columns taken so far
  int start = 1;
  int result = 1;
  int i = 1;
  // The scan goes on past the width until a break is found, so a word wider than the row is not
  // cut but runs on to the next blank.
  for (std::size_t k = firstRun; k < runs.size() && runs[k].length != 0 && (x < width || result < 2);
       ++k, ++i) {
    const Run& run = runs[k];
    std::size_t offset = static_cast<std::size_t>(start - 1);
    std::u16string_view unitsOfRun = text.substr(std::min(offset, text.size()), run.length);
    bool followed = k + 1 < runs.size() && runs[k + 1].length != 0;
    if (run.attribute == blankRun && followed) {
      result = start;
      if (runs[k + 1].length == specialRunLength) {
        if (i > 1) {
          x = 10000;
          break;
        }
        skip = 2;
        result = start + specialRunLength;
        break;
      }
      // The break falls after the blanks, which stay at the end of their row. With 10 pixels per
      // unit and width 105, "aaaa bbbb cccc" has its last break at 11 when "cccc" brings x to 140,
      // so the row takes 10 units.
      result = start + run.length;
    }
    // Runs with attributes from 100 up add no width, yet their units count in the columns that are
    // returned.
    if (run.attribute < 100) {
      if (run.attribute == blankRun) {
        int columns = 0;
        for (char16_t c : unitsOfRun) {
          // A tab reaches to the next tab stop, so its width depends on what precedes it in the
          // row: with tab size 4 and 6 columns taken it adds 4 - 2 = 2.
          int step = c == u'\t' ? tabSize - (column + columns) % tabSize : 1;
          columns += step;
        }
        x += static_cast<long long>(blankWidth) * columns;
        column += columns;
      } else {
        x += e.metrics.width(unitsOfRun);
        column += static_cast<int>(unitsOfRun.size());
      }
    }
    start += run.length;
  }
  if (x < width || result == 1) return 0;
  return result;
}

// Cuts a logical line into its rows. The pieces joined give the line again, and there is at least
// one, even for an empty line.
std::vector<std::u16string> wrap_Pieces(Editor& e, std::u16string_view line) {
  std::vector<std::u16string> pieces;
  int width = e.wrapWidth - e.textLeft;
  std::vector<Run> runs;
  std::size_t firstRun = 0;
  bool scanned = false;
  while (true) {
    // The run list is cut at its limit in very long lines: scan the rest again when it ran out.
    if (!scanned || firstRun + 1 >= runs.size()) {
      tok_SplitFields(line, runs);
      firstRun = 0;
      scanned = true;
    }
    int skip = 0;
    int next = wrap_BreakRow(e, width, line, runs, firstRun, skip);
    std::size_t units;
    if (next == 0) {
      pieces.emplace_back(line);
      return pieces;
    }
    if (skip == 0) {
      units = static_cast<std::size_t>(next - 1);
      std::size_t passed = 0;
      // Moves firstRun along with the units taken, so that the run list can serve for the next row
      // without a new scan.
      while (firstRun < runs.size() && runs[firstRun].length != 0 && passed < units)
        passed += runs[firstRun++].length;
      if (passed != units) scanned = false; // not on a run boundary: scan the rest afresh
    } else {
      units = 0;
      for (int k = 0; k < skip && firstRun < runs.size(); ++k) units += runs[firstRun++].length;
    }
    units = std::min(units, line.size());
    // A piece of no units would loop forever, and one that takes the whole rest would leave an
    // empty row behind it.
    if (units == 0 || units == line.size()) {
      pieces.emplace_back(line);
      return pieces;
    }
    pieces.emplace_back(line.substr(0, units));
    line.remove_prefix(units);
    if (skip != 0) scanned = false;
  }
}

std::u16string LogicalLine::text() const {
  std::u16string out;
  for (const std::u16string& r : rows) out += r;
  return out;
}

// Counts raw units of the rows before k only, so a change in row k itself does not alter the
// result.
int LogicalLine::offsetOf(std::size_t k) const {
  int offset = 0;
  for (std::size_t i = 0; i < k && i < rows.size(); ++i) offset += static_cast<int>(rows[i].size());
  return offset;
}

bool wrap_IsSoft(Editor& e, int row) {
  ChunkRef head = e.store.findRow(row);
  if (head.isNil()) return false;
  bool hardEnd = true;
  e.store.rowLength(head, &hardEnd);
  return !hardEnd;
}

// Goes up to the first row whose predecessor ends hard, then collects rows down to the next hard
// end. Any row of the line may be passed.
LogicalLine wrap_LineAt(Editor& e, int row) {
  LogicalLine line;
  row = std::clamp(row, 1, e.lineCount);
  while (row > 1 && wrap_IsSoft(e, row - 1)) --row;
  line.firstRow = row;
  ChunkRef head = e.store.findRow(row);
  while (!head.isNil()) {
    std::u16string text;
    bool hardEnd = true;
    ChunkRef next = e.store.getRowText(head, text, &hardEnd);
    line.rows.push_back(std::move(text));
    if (hardEnd) break;
    head = next;
  }
  // Keeps rows from being empty, as callers index it and use its last element directly.
  if (line.rows.empty()) line.rows.emplace_back();
  return line;
}

// Adds the raw lengths of the rows above in the same line: column 3 of plain row 6, which
// continues a row 5 of 10 units, becomes row 5, column 2 + 10 + 1 = 13.
Place wrap_ToLogical(Editor& e, Place screen) {
  int row = std::clamp(screen.row, 1, e.lineCount);
  std::u16string text = e.readRow(row);
  int raw = line_RawIndex(text, std::max(screen.column, 1), e.hyperMode != 0);
  while (row > 1 && wrap_IsSoft(e, row - 1)) {
    --row;
    raw += e.rowLength(row);
  }
  return {row, raw + 1};
}

Place wrap_ToScreen(Editor& e, Place logical) {
  int row = std::clamp(logical.row, 1, e.lineCount);
  int column = std::max(logical.column, 1);
  while (true) {
    int length = e.rowLength(row);
    // A place exactly at a soft break stays on the upper row: with 10 units in row 5, logical
    // column 11 is the end of row 5, and 13 is column 3 of row 6. So column 1 of a continuation
    // row does not survive a conversion there and back.
    if (column <= length + 1 || row >= e.lineCount || !wrap_IsSoft(e, row)) {
      std::u16string text = e.readRow(row);
      int raw = std::min(column - 1, static_cast<int>(text.size()));
      return {row, line_ColumnOfRaw(text, raw, e.hyperMode != 0)};
    }
    column -= length;
    ++row;
  }
}

// Replaces rowCount rows from firstRow by the layout of the given logical lines and returns the
// first row of each. Existing rows are overwritten, missing ones inserted and surplus ones
// removed, so rows below may shift.
std::vector<int> wrap_Rewrite(Editor& e, int firstRow, int rowCount,
                              const std::vector<std::u16string>& lines) {
  std::vector<std::vector<std::u16string>> laidOut;
  std::int64_t chunks = 0;
  int needed = 0;
  for (const std::u16string& line : lines) {
    laidOut.push_back(wrap_Pieces(e, line));
    for (const std::u16string& piece : laidOut.back()) chunks += TextStore::chunksForRow(piece.size());
    needed += static_cast<int>(laidOut.back().size());
  }
  // Everything the rows may take is checked before a row changes.
  e.reserveChunks(chunks);
  std::vector<int> firsts;
  int row = firstRow;
  for (const auto& pieces : laidOut) {
    firsts.push_back(row);
    for (std::size_t k = 0; k < pieces.size(); ++k, ++row) {
      if (row >= firstRow + rowCount) {
        e.insertRowAfter(row - 1);
        ++rowCount;
      }
      // Only the last piece of a line gets a hard end; this flag is what wrap_IsSoft and
      // wrap_LineAt later rely on.
      e.writeScreenRow(row, pieces[k], k + 1 == pieces.size());
    }
  }
  // The index stays the same because the rows below move up with each removal.
  for (int extra = rowCount - needed; extra > 0; --extra) e.removeRow(firstRow + needed);
  return firsts;
}

// All lines are read before the first is written, since the rewrite changes the rows and breaks
// they are read from.
void wrap_LayoutAll(Editor& e) {
  std::vector<std::u16string> lines;
  for (int row = 1; row <= e.lineCount;) {
    LogicalLine line = wrap_LineAt(e, row);
    lines.push_back(line.text());
    row = line.lastRow() + 1;
  }
  wrap_Rewrite(e, 1, e.lineCount, lines);
}

bool edit_SetWrap(Editor& e, int flag) {
  if (!e.wrapStore) return false;
  // Taken before the new layout, which changes rows and columns; the caret is found again from
  // this position afterwards.
  long long position = line_PositionOf(e, e.caretLine(), e.caretColumn);
  e.wrapOn = flag != 0 ? 1 : 0;
  // Must be set before the layout, which reads it. Without wrapping the same layout runs with a
  // very large width.
  e.wrapWidth = e.wrapOn ? e.clientWidth - scrollBarWidth : 32000;
  wrap_LayoutAll(e);
  Place place;
  if (position <= 0 || !line_PlaceOfPosition(e, position, place)) place = {1, 1};
  // The selection's screen places belong to the old rows.
  e.selection.on = 0;
  e.showCaretAt(place.row, place.column);
  return true;
}

} // namespace cvx::edit
