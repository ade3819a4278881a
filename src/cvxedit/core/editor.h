// One editor's state (the engine's part of the window's editor record) and the row-level
// services every command uses: reading and writing rows, the whole-text load, recolouring the
// carried line states, and caret placement inside the view.
#pragma once

#include "cvxedit/core/colourTables.h"
#include "cvxedit/core/keywordSet.h"
#include "cvxedit/core/selection.h"
#include "cvxedit/core/statusLine.h"
#include "cvxedit/core/textMetrics.h"
#include "cvxedit/core/textStore.h"
#include "cvxedit/core/undoRing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class EditorModule;
class BookmarkStore;

enum class EditorKind { plain, wrap, hyper };

// Units with a meaning inside row texts.
inline constexpr char16_t unitTab = 9;
inline constexpr char16_t unitFieldOpen = 11;
inline constexpr char16_t unitFieldSeparator = 14;
inline constexpr char16_t unitFieldClose = 15;

class Editor {
public:
  Editor(EditorModule& module, EditorKind kind, std::u16string_view title, const TextMetrics& metrics,
         int pageLimit = maxPages);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  EditorModule& module;
  const TextMetrics& metrics;
  TextStore store;

  int loaded = 1;
  int wrapOn = 0;
  int wrapStore = 0;
  int hyperMode = 0;
  int coloringType = 5;
  int lineCount = 1;
  int caretRow = 1;
  int caretColumn = 1;
  int topLine = 1;
  int scrollX = 0;
  int caretX = 0;
  int visibleRows = 25;
  int rowHeight = 16;
  int topOffset = 0;
  int textLeft = 4;
  int clientWidth = 800;
  int clientHeight = 400;
  // Painting: suspended by the owner; the font's descent and pitch; the bookmark margin and the
  // margin arrow (row, colour 0x00BBGGRR, direction).
  int suspended = 0;
  StatusLineSettings status;
  int fontDescent = 3;
  int proportionalFont = 0;
  int bookmarksShown = 0;
  int cursorLine = 0;
  std::int32_t cursorColor = 0xFF0000;
  int cursorDirection = 0;
  int meanCharWidth = 8;
  int wrapWidth = 32000;
  Selection selection;
  int readOnly = 0;
  int insertMode = 1;
  int autoIndent = 0;
  int modified = 0;
  ChunkRef rowLocation = nilChunk;
  std::unique_ptr<KeywordSet> keywordSet;
  UndoRing undo;
  // Created by the first bookmark or underline.
  std::unique_ptr<BookmarkStore> bookmarks;

  int caretLine() const { return topLine + caretRow - 1; }
  Place caret() const { return {caretLine(), caretColumn}; }

  // The row's stored text (markers and hidden text included); also sets rowLocation.
  std::u16string readRow(int row);
  // As readRow, into a buffer the caller keeps (no new buffer for a command run many times).
  void readRowInto(int row, std::u16string& text);
  // The row's stored length.
  int rowLength(int row) const;
  // Writes a row's whole text (plain terminator); raises 6902 when the store is full.
  void writeRow(int row, std::u16string_view text);
  // Word-wrap store: writes a screen row with a hard end or a soft break; 6902 when full.
  void writeScreenRow(int row, std::u16string_view text, bool hardEnd);
  // Inserts an empty row after `row`; raises 6902 when the store is full.
  void insertRowAfter(int row);
  void removeRow(int row);
  // Raises 6902 unless `chunks` more chunks can be had: commands call it before they change
  // anything, so a full store leaves the text as it was.
  void reserveChunks(std::int64_t chunks) const;

  // Replaces the whole text: control units become blanks (line feeds separate rows, a carriage
  // return becomes a blank), undo is reset, the view goes to row 1, column 1. 6902 when the
  // text needs more pages than the store may take (the store is then released, loaded 0).
  void load(std::u16string_view text);
  // Recomputes the carried line states of rows from..to and of following rows while their end
  // state changes.
  void recolour(int from, int to);
  void rebuildKeywordSet();

  // Puts the caret at (row, column) keeping it inside the view: showCaretAt with a view row.
  void showCaretAt(int row, int column, int viewRow);
  void showCaretAt(int row, int column);
  // Places the caret at (row, column) keeping its current view row where possible.
  void placeCaret(int row, int column) { showCaretAt(row, column, caretRow); }

  // Records a change: sets the modified flag for every kind but 1.
  void pushUndo(UndoRecord record, Place before, Place after);

  // Units of the row's text with tabs expanded, up to the visible column (exclusive).
  int displayWidthBefore(int row, int column);

  // The row cmd_TypeChar changes, kept from keystroke to keystroke.
  std::u16string typedRow;

private:
  // Buffers of the per-keystroke paths, kept so that typing into a long row does not allocate
  // and free row-sized buffers several times for each character.
  std::u16string caretRowText_;
  std::u16string expandedText_;
  std::u16string recolourText_;
  std::vector<Run> recolourRuns_;
};

} // namespace cvx::edit
