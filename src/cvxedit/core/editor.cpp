// The editor record's row services, the whole-text load, recolouring and caret placement.
#include "cvxedit/core/editor.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/tokenizer.h"
#include "cvxedit/core/wrapLayout.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// The load form of a text: every unit below 32 other than tab and line feed becomes a blank
// (in hyperfield mode the three markers stay).
std::u16string loadForm(std::u16string_view text, bool hyperMode) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= 32 || c == u'\t' || c == u'\n') continue;
    if (hyperMode && (c == unitFieldOpen || c == unitFieldSeparator || c == unitFieldClose)) continue;
    c = u' ';
  }
  return out;
}

bool sameEndState(std::uint16_t a, std::uint16_t b) {
  return (a & 0xFFF3) == (b & 0xFFF3);
}

} // namespace

Editor::Editor(EditorModule& module, EditorKind kind, std::u16string_view title, const TextMetrics& metrics,
               int pageLimit)
    : module(module), metrics(metrics), store(pageLimit) {
  wrapStore = kind != EditorKind::plain;
  hyperMode = kind == EditorKind::hyper;
  coloringType = module.colours.ofTitle(title);
  rowHeight = metrics.rowHeight();
  meanCharWidth = (metrics.width(u"W") + metrics.width(u"i")) / 2;
  undo.reset();
}

Editor::~Editor() {
  store.setObserver(nullptr);
}

std::u16string Editor::readRow(int row) {
  std::u16string text;
  readRowInto(row, text);
  return text;
}

void Editor::readRowInto(int row, std::u16string& text) {
  text.clear();
  rowLocation = store.findRow(row);
  if (!rowLocation.isNil()) store.getRowText(rowLocation, text);
}

int Editor::rowLength(int row) const {
  ChunkRef head = store.findRow(row);
  return head.isNil() ? 0 : store.rowLength(head);
}

void Editor::reserveChunks(std::int64_t chunks) const {
  if (store.availableChunks() < chunks) raiseEditorError(6902, tooBigText);
}

void Editor::writeRow(int row, std::u16string_view text) {
  ChunkRef head = store.findRow(row);
  if (head.isNil()) return;
  reserveChunks(TextStore::chunksForRow(text.size()));
  rowLocation = head;
  bool ok;
  if (wrapStore) {
    bool hardEnd = true;
    store.rowLength(head, &hardEnd);
    ok = store.setScreenRowText(head, text, hardEnd);
  } else {
    ok = store.setRowText(head, text);
  }
  if (!ok) raiseEditorError(6902, tooBigText);
}

void Editor::writeScreenRow(int row, std::u16string_view text, bool hardEnd) {
  ChunkRef head = store.findRow(row);
  if (head.isNil()) return;
  reserveChunks(TextStore::chunksForRow(text.size()));
  rowLocation = head;
  if (!store.setScreenRowText(head, text, hardEnd)) raiseEditorError(6902, tooBigText);
}

void Editor::insertRowAfter(int row) {
  reserveChunks(1);
  ChunkRef head = store.findRow(row);
  ChunkRef fresh = store.insertRowAfter(head);
  if (fresh.failed()) raiseEditorError(6902, tooBigText);
  store.setRowText(fresh, u"");
  ++lineCount;
}

void Editor::removeRow(int row) {
  if (lineCount <= 1) return;
  store.removeRow(store.findRow(row));
  --lineCount;
}

void Editor::rebuildKeywordSet() {
  keywordSet = wrapStore ? nullptr : KeywordSet::forColoringType(module.keywords, coloringType);
}

void Editor::load(std::u16string_view text) {
  store.reset();
  caretRow = 1;
  caretColumn = 1;
  topLine = 1;
  scrollX = 0;
  caretX = 0;
  selection = {};
  loaded = 1;
  undo.reset();
  modified = 0;
  rebuildKeywordSet();
  std::u16string clean = loadForm(text, hyperMode != 0);
  std::u16string_view rest = clean;
  ScanRules rules{coloringType, nullptr, false};
  std::vector<Run> runs;
  std::uint32_t state = 0;
  ChunkRef current = store.textHead();
  int lines = 1;
  while (true) {
    std::size_t cut = rest.find(u'\n');
    std::u16string_view line = rest.substr(0, cut);
    bool ok = true;
    if (!wrapStore) {
      tok_Tokenize(rules, line, runs, tok_StartOf(state), state);
      ok = store.setRowText(current, line);
      if (ok) store.setRowState(current, static_cast<std::uint16_t>(state));
    } else {
      // The row layout of the logical line: soft breaks between its rows, a hard end after it.
      std::vector<std::u16string> pieces = wrap_Pieces(*this, line);
      for (std::size_t k = 0; ok && k < pieces.size(); ++k) {
        bool last = k + 1 == pieces.size();
        ok = store.setScreenRowText(current, pieces[k], last);
        if (ok && !last) {
          current = store.insertRowAfter(current);
          ok = !current.failed();
          ++lines;
        }
      }
    }
    if (ok && cut != std::u16string_view::npos) {
      current = store.insertRowAfter(current);
      ok = !current.failed();
      ++lines;
    }
    if (!ok) {
      store.releaseAll();
      loaded = 0;
      lineCount = 0;
      raiseEditorError(6902, tooBigText);
    }
    if (cut == std::u16string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  lineCount = lines;
}

void Editor::recolour(int from, int to) {
  if (wrapStore) return;
  from = std::max(from, 1);
  std::uint32_t state = 0;
  if (from > 1) state = store.rowState(store.findRow(from - 1));
  ScanRules rules{coloringType, nullptr, false};
  ChunkRef head = store.findRow(from);
  for (int row = from; !head.isNil(); ++row) {
    ChunkRef next = store.getRowText(head, recolourText_);
    std::uint16_t old = store.rowState(head);
    tok_Tokenize(rules, recolourText_, recolourRuns_, tok_StartOf(state), state);
    store.setRowState(head, static_cast<std::uint16_t>(state));
    if (row >= to && sameEndState(old, static_cast<std::uint16_t>(state))) break;
    head = next;
  }
}

void Editor::showCaretAt(int a, int b, int c) {
  int d = lineCount;
  int e = std::max(visibleRows, 1);
  int viewRow;
  if (d < e) {
    a = std::min(a, d);
    if (a <= 0) a = 1;
    viewRow = a;
  } else if (a > d) {
    a = d;
    viewRow = e;
  } else {
    a = std::max(a, 1);
    c = std::clamp(c, 1, e);
    c = std::min(c, a);
    viewRow = topLine <= a && a < topLine + e ? a - topLine + 1 : c;
  }
  topLine = a - viewRow + 1;
  if (d >= e) {
    int f = e + a - viewRow - d;
    if (f > 0) {
      topLine -= f;
      viewRow += f;
    }
  }
  caretRow = viewRow;
  readRowInto(a, caretRowText_);
  b = std::max(b, 1);
  // Only the part of the row before the caret is expanded and measured: typing at the end of a
  // long row costs one pass over it, not several with a copy of the whole row each.
  int display;
  std::u16string_view before;
  std::u16string_view text = caretRowText_;
  const std::size_t plain = std::min<std::size_t>(static_cast<std::size_t>(b - 1), text.size());
  if (!hyperMode && !line_HoldsTab(text.substr(0, plain))) {
    // Accelerate the common row: one display column per unit, the text itself before the caret.
    display = b - 1;
    before = text.substr(0, plain);
  } else {
    display = line_DisplayColumn(text, b, module.tabSize, hyperMode != 0) - 1;
    before = line_ExpandedPrefix(text, module.tabSize, hyperMode != 0, static_cast<std::size_t>(display),
                                 expandedText_);
  }
  int w = metrics.width(before);
  if (display > static_cast<int>(before.size()))
    w += metrics.width(u" ") * (display - static_cast<int>(before.size()));
  caretX = w;
  int h = clientWidth - textLeft;
  while (w - meanCharWidth < scrollX && scrollX > 0) scrollX = std::max(0, scrollX - 8);
  while (scrollX + h < w + meanCharWidth) scrollX += 8;
  caretColumn = b;
}

void Editor::showCaretAt(int row, int column) {
  int viewRow = lineCount > visibleRows ? std::max(1, visibleRows / 3) : 1;
  showCaretAt(row, column, viewRow);
}

void Editor::pushUndo(UndoRecord record, Place before, Place after) {
  if (!modified && record.kind != undoCaret) modified = 1;
  record.caretBefore = before;
  record.caretAfter = after;
  undo.push(std::move(record));
}

int Editor::displayWidthBefore(int row, int column) {
  std::u16string text = readRow(row);
  return line_DisplayColumn(text, column, module.tabSize, hyperMode != 0) - 1;
}

} // namespace cvx::edit
