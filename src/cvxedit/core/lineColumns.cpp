// Column arithmetic over one row's text and position arithmetic over the whole store.
#include "cvxedit/core/lineColumns.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace cvx::edit {

namespace {

// Walks a row's units, calling visit(rawIndex, unit, visible) for each.
template <typename Visit> void walkUnits(std::u16string_view text, bool hyperMode, Visit visit) {
  bool hidden = false;
  for (std::size_t r = 0; r < text.size(); ++r) {
    char16_t u = text[r];
    bool visible = true;
    if (hyperMode) {
      if (u == unitFieldOpen) {
        visible = false;
      } else if (u == unitFieldSeparator) {
        hidden = true;
        visible = false;
      } else if (u == unitFieldClose) {
        hidden = false;
        visible = false;
      } else if (hidden) {
        visible = false;
      }
    }
    if (!visit(r, u, visible)) return;
  }
}

// Accelerate long rows, which caret placement searches on every keystroke: four units at a time,
// a lane equal to the tab found as a zero lane of the word XOR four tabs (the test is exact).
// Appends text to out with each visible tab widened to the next tab stop, until out holds at least
// limit units.
void expandTabsInto(std::u16string_view text, int tabSize, bool hyperMode, std::size_t limit,
                    std::u16string& out) {
  std::size_t w = 0;
  const std::size_t step = static_cast<std::size_t>(std::max(tabSize, 1));
  walkUnits(text, hyperMode, [&](std::size_t, char16_t u, bool visible) {
    if (visible && u == unitTab) {
      std::size_t next = (w / step + 1) * step;
      out.append(static_cast<std::size_t>(next - w), u' ');
      w = next;
    } else {
      out.push_back(u);
      w += visible;
    }
    return out.size() < limit;
  });
}

} // namespace

bool line_HoldsTab(std::u16string_view text) {
  constexpr std::uint64_t lanes = 0x0001000100010001u, tabs = lanes * unitTab, highBits = lanes << 15;
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    word ^= tabs;
    if ((word - lanes) & ~word & highBits) return true;
  }
  for (; i < text.size(); ++i)
    if (text[i] == unitTab) return true;
  return false;
}

int line_VisibleLength(std::u16string_view text, bool hyperMode) {
  if (!hyperMode) return static_cast<int>(text.size());
  int n = 0;
  walkUnits(text, true, [&](std::size_t, char16_t, bool visible) {
    n += visible;
    return true;
  });
  return n;
}

int line_RawIndex(std::u16string_view text, int column, bool hyperMode) {
  if (!hyperMode) return std::min(std::max(column, 1) - 1, static_cast<int>(text.size()));
  int c = 1;
  int found = static_cast<int>(text.size());
  walkUnits(text, true, [&](std::size_t r, char16_t, bool visible) {
    if (visible) {
      if (c == column) {
        found = static_cast<int>(r);
        return false;
      }
      ++c;
    }
    return true;
  });
  return found;
}

int line_ColumnOfRaw(std::u16string_view text, int rawIndex, bool hyperMode) {
  if (!hyperMode) return rawIndex + 1;
  int c = 1;
  walkUnits(text, true, [&](std::size_t r, char16_t, bool visible) {
    if (static_cast<int>(r) >= rawIndex) return false;
    c += visible;
    return true;
  });
  return c;
}

int line_DisplayColumn(std::u16string_view text, int column, int tabSize, bool hyperMode) {
  // Accelerate a plain row without a tab before the column: one display column per unit.
  if (!hyperMode && column >= 1) {
    const std::size_t before = std::min(static_cast<std::size_t>(column - 1), text.size());
    if (!line_HoldsTab(text.substr(0, before))) return column;
  }
  int c = 1;
  long long w = 0; // a row of many tabs may pass the range of int: the result saturates
  tabSize = std::max(tabSize, 1);
  walkUnits(text, hyperMode, [&](std::size_t, char16_t u, bool visible) {
    if (c >= column) return false;
    if (!visible) return true;
    w = u == unitTab ? (w / tabSize + 1) * tabSize : w + 1;
    ++c;
    return true;
  });
  // Columns past the end of the row continue one display column each.
  if (c < column) w += column - c;
  return static_cast<int>(std::min<long long>(w + 1, std::numeric_limits<int>::max()));
}

std::u16string line_ExpandTabs(std::u16string_view text, int tabSize, bool hyperMode) {
  std::u16string out;
  out.reserve(text.size());
  expandTabsInto(text, tabSize, hyperMode, std::u16string::npos, out);
  return out;
}

std::u16string_view line_ExpandedPrefix(std::u16string_view text, int tabSize, bool hyperMode,
                                        std::size_t limit, std::u16string& scratch) {
  // Accelerate the prefix without a tab: the expansion starts with the text itself.
  const std::size_t plain = std::min(limit, text.size());
  if (!line_HoldsTab(text.substr(0, plain))) return text.substr(0, plain);
  scratch.clear();
  expandTabsInto(text, tabSize, hyperMode, limit, scratch);
  if (scratch.size() > limit) scratch.resize(limit);
  return scratch;
}

int line_RowBufferLength(std::u16string_view text, bool expandTabs, int tabSize, bool hyperMode) {
  if (!expandTabs) return static_cast<int>(text.size()) + 1;
  return static_cast<int>(line_ExpandTabs(text, tabSize, hyperMode).size()) + 1;
}

long long line_PositionOf(Editor& editor, int row, int column) {
  long long position = 1;
  ChunkRef head = editor.store.textHead();
  std::u16string text;
  for (int r = 1; r < row && !head.isNil(); ++r) {
    bool hardEnd = true;
    int length = editor.store.rowLength(head, &hardEnd);
    position += length + (hardEnd ? 1 : 0);
    ChunkRef next = head;
    // Step to the next row's head.
    next = editor.store.getRowText(head, text);
    head = next;
  }
  if (head.isNil()) return position;
  editor.store.getRowText(head, text);
  bool hyper = editor.hyperMode != 0;
  int raw = line_RawIndex(text, column, hyper);
  if (!hyper) raw = std::min(std::max(column, 1) - 1, static_cast<int>(text.size()));
  position += raw;
  if (position > 0x7FFFFFFFLL) return 0;
  return position;
}

bool line_PlaceOfPosition(Editor& editor, long long position, Place& place) {
  place = {1, 1};
  if (position < 1) return false;
  long long start = 1;
  ChunkRef head = editor.store.textHead();
  std::u16string text;
  bool hyper = editor.hyperMode != 0;
  for (int row = 1; !head.isNil(); ++row) {
    bool hardEnd = true;
    ChunkRef next = editor.store.getRowText(head, text, &hardEnd);
    long long length = static_cast<long long>(text.size());
    long long end = start + length; // the position of the row's end (its terminator)
    bool last = next.isNil();
    if (position < end || (position == end && (hardEnd || last))) {
      int raw = static_cast<int>(position - start);
      place = {row, line_ColumnOfRaw(text, raw, hyper)};
      return true;
    }
    start = end + (hardEnd ? 1 : 0);
    if (last) {
      place = {row, line_VisibleLength(text, hyper) + 1};
      return false;
    }
    head = next;
  }
  return false;
}

} // namespace cvx::edit
