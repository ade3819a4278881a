// Row looks for painting and the HTML copy (see rowRuns.h).
#include "cvxedit/core/rowRuns.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/tokenizer.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Turns a stored row into display text and the runs that colour it. In the plain store the
// tokenizer makes the runs and needs the state the row above ended with, so rows are taken top to
// bottom and paint_StateBefore supplies the state for the first one. In the word-wrap store no
// state is carried, and the runs come from the hyperfields or are one plain run. The selection is
// spliced in last, in display indices.
constexpr int restOfRow = 20000;

int displayIndex(Editor& e, Place p) {
  return line_DisplayColumn(e.readRow(p.row), std::max(p.column, 1), e.module.tabSize, e.hyperMode != 0);
}

} // namespace

std::pair<int, int> paint_SelectedRange(Editor& e, int row) {
  if (!e.selection.active()) return {0, 0};
  Place first = e.selection.first();
  Place last = e.selection.last();
  if (row < first.row || row > last.row) return {0, 0};
  // A selection from row 2 to row 4 gives row 3 the range (1, 20000); only the first and last rows
  // need their columns converted.
  int start = row == first.row ? displayIndex(e, first) : 1;
  int end = row == last.row ? displayIndex(e, last) : restOfRow;
  return {start, end};
}

std::uint32_t paint_StateBefore(Editor& e, int row) {
  if (e.wrapStore || row <= 1) return 0;
  ChunkRef head = e.store.findRow(row - 1);
  return head.isNil() ? 0 : e.store.rowState(head);
}

RowLook paint_RowLook(Editor& e, int row, std::uint32_t& state, bool withSelection) {
  RowLook look;
  bool hyper = e.hyperMode != 0;
  std::u16string expanded = line_ExpandTabs(e.readRow(row), e.module.tabSize, hyper);
  std::vector<Run> runs;
  if (!e.wrapStore) {
    look.coloringType = e.coloringType;
    ScanRules rules{e.coloringType, e.keywordSet.get(), true};
    tok_ScanLine(e.module.scan, rules, expanded, runs, state);
    look.text = expanded;
  } else if (hyper) {
    tok_SplitFields(expanded, runs);
    look.text = field_VisibleText(expanded);
  } else {
    runs = {{static_cast<std::int32_t>(expanded.size()), 0}, {0, 0}};
    look.text = expanded;
  }
  auto [start, end] = withSelection ? paint_SelectedRange(e, row) : std::pair<int, int>{0, 0};
  // One cell more than the text: room for the end-of-row cell.
  look.runs = col_LayoutRuns(runs, e.module.colours, look.coloringType,
                             static_cast<int>(look.text.size()) + 1, start, end);
  return look;
}

} // namespace cvx::edit
