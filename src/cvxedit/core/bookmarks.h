// An editor's bookmarks (ten types per line, each with a process-wide unique id) and underlines,
// kept per line, and the tracking that moves them when rows are added or removed: commands that
// add or remove several rows run as one batch whose net count is applied once at its end.
#pragma once

#include "cvxedit/core/textStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace cvx::edit {

class Editor;

struct Underline {
  int start = 1;
  int end = -1; // -1: to the end of the line
  std::int32_t colour = 0;
  bool operator==(const Underline&) const = default;
};

struct LineMarks {
  std::array<std::uint32_t, 10> ids{};
  int count = 0;
  std::vector<Underline> underlines;
  bool empty() const { return count == 0 && underlines.empty(); }
};

struct BookmarkEntry {
  std::uint32_t uid;
  std::uint32_t line;
  std::uint32_t type;
  bool operator==(const BookmarkEntry&) const = default;
};

class BookmarkStore : public LineObserver {
public:
  explicit BookmarkStore(Editor& editor) : editor_(editor) {}

  std::map<std::uint32_t, LineMarks> lines;
  int anchorLine = 0;
  int pending = 0;
  bool suspended = false;
  bool batch = false;
  // Told when records moved to other lines or were dropped (the control sends e_User 10007).
  std::function<void()> onMoved;

  void lineAdded() override { count(+1); }
  void lineRemoved() override { count(-1); }
  void lineChanged() override;

  void beginBatch() { batch = true; }
  void endBatch();
  void shift(int delta);
  void dropBeyond(int lineCount);

private:
  void count(int delta);
  Editor& editor_;
};

// The line a change starts at (see the tracking rules): the caret's or the selection's first
// place; 0 with onlyInsideRow when that place is the row's end.
int mark_ChangeLine(Editor& editor, bool fromSelection, bool lineBefore, bool onlyInsideRow);
void mark_SetAnchor(Editor& editor, bool fromSelection, bool lineBefore);
void mark_BeginBatch(Editor& editor);
void mark_EndBatch(Editor& editor);
void mark_Suspend(Editor& editor, bool on);

namespace bookmarks {

std::uint32_t SetBookmark(Editor& editor, std::uint32_t line, std::uint32_t type);
int GetBookmark(Editor& editor, std::uint32_t uid, std::uint32_t& line, std::uint32_t& type);
// 0 when not found, already of that type, or when the line already holds a bookmark of the new
// type (which would otherwise be lost while still counted).
int ChangeBookmark(Editor& editor, std::uint32_t uid, std::uint32_t type);
// The id, or none (the export fails then).
std::optional<std::uint32_t> CheckBookmark(Editor& editor, std::uint32_t line, std::uint32_t type);
void ClearBookmark(Editor& editor, std::uint32_t line, std::uint32_t type);
void ClearBookmarkByUid(Editor& editor, std::uint32_t uid);
void ClearType(Editor& editor, std::uint32_t type);
void ClearAll(Editor& editor);
std::vector<BookmarkEntry> GetList(Editor& editor, std::uint32_t type);
void SetUnderline(Editor& editor, std::uint32_t fromLine, int fromColumn, std::uint32_t toLine, int toColumn,
                  std::int32_t colour);
void ClearUnderlines(Editor& editor);

} // namespace bookmarks
} // namespace cvx::edit
