// Bookmark and underline records and their line tracking.
#include "cvxedit/core/bookmarks.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Keeps an editor's bookmarks and underlines in a map from line to marks, and moves them as rows
// come and go. The store is made on first need and registers itself as the text store's observer,
// which is how row changes reach it. A change in the row count is applied by shift, at once or as
// a net sum at the end of a batch, to the records after the anchor line. The functions in the
// bookmarks namespace work on the same map.
BookmarkStore& storeOf(Editor& e) {
  if (!e.bookmarks) {
    e.bookmarks = std::make_unique<BookmarkStore>(e);
    e.store.setObserver(e.bookmarks.get());
  }
  return *e.bookmarks;
}

void eraseIfEmpty(BookmarkStore& s, std::uint32_t line) {
  auto it = s.lines.find(line);
  if (it != s.lines.end() && it->second.empty()) s.lines.erase(it);
}

// The (line, type) of a bookmark id, searching lines ascending and types 0-9.
bool findUid(Editor& e, std::uint32_t uid, std::uint32_t& line, std::uint32_t& type) {
  // Free slots hold 0, so looking for id 0 would match the first empty slot.
  if (!e.bookmarks || uid == 0) return false;
  for (auto& [l, marks] : e.bookmarks->lines)
    for (std::uint32_t t = 0; t < 10; ++t)
      if (marks.ids[t] == uid) {
        line = l;
        type = t;
        return true;
      }
  return false;
}

} // namespace

int mark_ChangeLine(Editor& e, bool fromSelection, bool lineBefore, bool onlyInsideRow) {
  int line = e.caretLine();
  int column = e.caretColumn;
  if (fromSelection) {
    Place first = e.selection.first();
    line = first.row;
    column = first.column;
  }
  if (onlyInsideRow) {
    std::u16string text = e.readRow(line);
    // 0 is not a line of the text, and lineChanged takes it as nothing to do.
    return column == line_RowBufferLength(text, false, e.module.tabSize, e.hyperMode != 0) ? 0 : line;
  }
  return lineBefore || column == 1 ? line - 1 : line;
}

void mark_SetAnchor(Editor& e, bool fromSelection, bool lineBefore) {
  // The anchor replaces the caret's place in the next shift, which uses it once and resets it to
  // 0.
  if (e.bookmarks) e.bookmarks->anchorLine = mark_ChangeLine(e, fromSelection, lineBefore, false);
}

void mark_BeginBatch(Editor& e) {
  if (e.bookmarks) e.bookmarks->beginBatch();
}

void mark_EndBatch(Editor& e) {
  if (e.bookmarks) e.bookmarks->endBatch();
}

void mark_Suspend(Editor& e, bool on) {
  if (e.bookmarks) e.bookmarks->suspended = on;
}

void BookmarkStore::count(int delta) {
  // Changes made while suspended are dropped, not saved up for later.
  if (suspended) return;
  if (batch)
    pending += delta;
  else
    shift(delta);
}

void BookmarkStore::endBatch() {
  batch = false;
  if (pending != 0) {
    int delta = pending;
    pending = 0;
    shift(delta);
  } else {
    // shift does not run when the sum is 0, so the anchor is cleared here; otherwise the next
    // change would use it.
    anchorLine = 0;
  }
}

void BookmarkStore::shift(int delta) {
  int anchor = anchorLine != 0 ? anchorLine : mark_ChangeLine(editor_, false, false, false);
  anchorLine = 0;
  bool changed = false;
  // The keys are copied first because the loops below erase and insert in the map. upper_bound
  // leaves the anchor line itself out.
  std::vector<std::uint32_t> keys;
  for (auto it = lines.upper_bound(static_cast<std::uint32_t>(std::max(anchor, 0))); it != lines.end(); ++it)
    keys.push_back(it->first);
  if (delta < 0) {
    // Going upwards frees each target before it is needed. With anchor 4 and delta -2, records on
    // 5 and 6 are dropped, 7 moves to 5 and 9 to 7. The sum is signed 64-bit so that it can fall
    // below 0 without wrapping.
    for (std::uint32_t line : keys) {
      LineMarks marks = std::move(lines[line]);
      lines.erase(line);
      changed = true;
      long long target = static_cast<long long>(line) + delta;
      if (target > anchor) lines[static_cast<std::uint32_t>(target)] = std::move(marks);
    }
  } else if (delta > 0) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      LineMarks marks = std::move(lines[*it]);
      lines.erase(*it);
      lines[*it + static_cast<std::uint32_t>(delta)] = std::move(marks);
      changed = true;
    }
  }
  if (changed && onMoved) onMoved();
}

void BookmarkStore::lineChanged() {
  int line = mark_ChangeLine(editor_, false, false, true);
  auto it = lines.find(static_cast<std::uint32_t>(line));
  if (line <= 0 || it == lines.end() || it->second.underlines.empty()) return;
  // Only the underlines go; bookmarks on the changed row stay, and the record with them.
  it->second.underlines.clear();
  if (it->second.empty()) lines.erase(it);
}

void BookmarkStore::dropBeyond(int lineCount) {
  lines.erase(lines.upper_bound(static_cast<std::uint32_t>(std::max(lineCount, 0))), lines.end());
}

namespace bookmarks {

std::uint32_t SetBookmark(Editor& e, std::uint32_t line, std::uint32_t type) {
  if (type > 9) return 0;
  LineMarks& marks = storeOf(e).lines[line];
  // Setting the same type twice on a line gives back the first id and leaves the count alone.
  if (marks.ids[type] != 0) return marks.ids[type];
  // The id is the counter's value before the step: a counter of 7 gives id 7 and becomes 8.
  marks.ids[type] = static_cast<std::uint32_t>(++e.module.nextBookmarkId - 1);
  ++marks.count;
  return marks.ids[type];
}

int GetBookmark(Editor& e, std::uint32_t uid, std::uint32_t& line, std::uint32_t& type) {
  if (findUid(e, uid, line, type)) return 1;
  line = type = 0;
  return 0;
}

int ChangeBookmark(Editor& e, std::uint32_t uid, std::uint32_t type) {
  std::uint32_t line = 0;
  std::uint32_t old = 0;
  if (type > 9 || !findUid(e, uid, line, old) || old == type) return 0;
  LineMarks& marks = e.bookmarks->lines[line];
  if (marks.ids[type] != 0) return 0;
  // One slot is freed and one filled on the same line, so count stays right without a change.
  marks.ids[old] = 0;
  marks.ids[type] = uid;
  return 1;
}

std::optional<std::uint32_t> CheckBookmark(Editor& e, std::uint32_t line, std::uint32_t type) {
  if (type > 9 || !e.bookmarks) return std::nullopt;
  // find is used rather than indexing, so that a mere question does not create an empty record.
  auto it = e.bookmarks->lines.find(line);
  if (it == e.bookmarks->lines.end() || it->second.ids[type] == 0) return std::nullopt;
  return it->second.ids[type];
}

void ClearBookmark(Editor& e, std::uint32_t line, std::uint32_t type) {
  if (type > 9 || !e.bookmarks) return;
  auto it = e.bookmarks->lines.find(line);
  if (it == e.bookmarks->lines.end() || it->second.ids[type] == 0) return;
  it->second.ids[type] = 0;
  --it->second.count;
  eraseIfEmpty(*e.bookmarks, line);
}

void ClearBookmarkByUid(Editor& e, std::uint32_t uid) {
  std::uint32_t line = 0;
  std::uint32_t type = 0;
  if (findUid(e, uid, line, type)) ClearBookmark(e, line, type);
}

void ClearType(Editor& e, std::uint32_t type) {
  if (type > 9 || !e.bookmarks) return;
  auto& lines = e.bookmarks->lines;
  for (auto it = lines.begin(); it != lines.end();) {
    if (it->second.ids[type] != 0) {
      it->second.ids[type] = 0;
      --it->second.count;
    }
    // erase returns the next element, which keeps the loop valid while records are removed.
    it = it->second.empty() ? lines.erase(it) : std::next(it);
  }
}

void ClearAll(Editor& e) {
  // Underlines live in the same records, so they go as well.
  if (e.bookmarks) e.bookmarks->lines.clear();
}

std::vector<BookmarkEntry> GetList(Editor& e, std::uint32_t type) {
  std::vector<BookmarkEntry> out;
  if (type > 9 || !e.bookmarks) return out;
  for (auto& [line, marks] : e.bookmarks->lines)
    if (marks.ids[type] != 0) out.push_back({marks.ids[type], line, type});
  return out;
}

void SetUnderline(Editor& e, std::uint32_t fromLine, int fromColumn, std::uint32_t toLine, int toColumn,
                  std::int32_t colour) {
  BookmarkStore& s = storeOf(e);
  if (toLine < fromLine) return;
  // Only lines of the text get a record: an underline to a line past the end runs to the end of
  // the last line, so that the lines given cost no more than the text holds.
  const std::uint32_t last = std::min(toLine, static_cast<std::uint32_t>(std::max(e.lineCount, 0)));
  for (std::uint32_t line = fromLine; line <= last; ++line)
    s.lines[line].underlines.push_back(
        {line == fromLine ? fromColumn : 1, line == toLine ? toColumn : -1, colour});
}

void ClearUnderlines(Editor& e) {
  if (!e.bookmarks) return;
  auto& lines = e.bookmarks->lines;
  for (auto it = lines.begin(); it != lines.end();) {
    it->second.underlines.clear();
    it = it->second.empty() ? lines.erase(it) : std::next(it);
  }
}

} // namespace bookmarks
} // namespace cvx::edit
