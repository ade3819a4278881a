// The search steps and the replacement of matches.
#include "cvxedit/core/search.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/core/undoRing.h"
#include "cvxedit/core/wrapCommands.h"
#include "cvxedit/core/wrapLayout.h"
#include "platform/charClass.h"

#include <algorithm>

namespace cvx::edit {

namespace {

bool isWordUnit(char16_t c) {
  return c == u'_' || platform::isCharAlphaNumeric(c);
}

// The pattern compared with a text: unchanged with case sensitivity, else as an upper and a
// lower copy.
struct PlainMatcher {
  std::u16string exact;
  std::u16string upper;
  std::u16string lower;
  bool caseSensitive;
  bool wholeWords;

  PlainMatcher(std::u16string_view pattern, const SearchOptions& options)
      : exact(pattern), caseSensitive(options.caseSensitive != 0), wholeWords(options.wholeWords != 0) {
    for (char16_t c : pattern) {
      upper.push_back(platform::isCharLower(c) ? platform::charUpper(c) : c);
      lower.push_back(platform::isCharUpper(c) ? platform::charLower(c) : c);
    }
  }

  // Whether the pattern matches at the 0-based index of the text.
  bool at(std::u16string_view text, std::size_t index) const {
    std::size_t n = exact.size();
    if (n == 0 || index + n > text.size()) return false;
    for (std::size_t k = 0; k < n; ++k) {
      char16_t t = text[index + k];
      if (caseSensitive ? t != exact[k] : (t != upper[k] && t != lower[k])) return false;
    }
    if (wholeWords) {
      if (index > 0 && isWordUnit(text[index - 1]) && isWordUnit(text[index])) return false;
      std::size_t end = index + n;
      if (end < text.size() && isWordUnit(text[end - 1]) && isWordUnit(text[end])) return false;
    }
    return true;
  }
};

std::u16string searchableLine(Editor& e, int row) {
  std::u16string text = e.readRow(row);
  return e.hyperMode ? field_VisibleText(text) : text;
}

// Sets the search position from the origin; false when the origin gives nothing to search.
bool startPosition(Editor& e) {
  SearchState& s = e.module.search;
  bool forward = s.options.forward != 0;
  if (s.selectedText) {
    if (!e.selection.active()) return false;
    Place p = forward ? e.selection.first() : e.selection.last();
    s.line = p.row;
    s.column = forward ? p.column : p.column - 1;
  } else if (!s.entireScope) {
    s.line = e.caretLine();
    s.column = forward ? e.caretColumn : e.caretColumn - 1;
  } else if (forward) {
    s.line = 1;
    s.column = 1;
  } else {
    s.line = e.lineCount;
    s.column = static_cast<int>(searchableLine(e, e.lineCount).size());
  }
  return true;
}

// Where a match lies: from its first unit to the place after its last.
struct Match {
  Place start;
  Place end;
  int length() const { return end.column - start.column; }
};

int plainStep(Editor& e, std::u16string_view pattern, Match& match) {
  SearchState& s = e.module.search;
  PlainMatcher matcher(pattern, s.options);
  int n = static_cast<int>(pattern.size());
  if (n == 0) return 0;
  bool forward = s.options.forward != 0;
  bool selected = s.selectedText != 0;
  Place first = e.selection.first();
  Place last = e.selection.last();
  if (forward) {
    int lastLine = selected ? std::min(last.row, e.lineCount) : e.lineCount;
    for (int line = std::max(s.line, 1); line <= lastLine; ++line) {
      std::u16string text = searchableLine(e, line);
      int from = line == s.line ? std::max(s.column, 1) : 1;
      for (int column = from; column + n - 1 <= static_cast<int>(text.size()); ++column) {
        if (!matcher.at(text, column - 1)) continue;
        if (selected && line == last.row && column >= last.column + e.module.replace.lengthCorrection)
          return 0;
        s.line = line;
        s.column = column + n;
        match = {{line, column}, {line, column + n}};
        return column;
      }
    }
    return 0;
  }
  int firstLine = selected ? std::max(first.row, 1) : 1;
  for (int line = std::min(s.line, e.lineCount); line >= firstLine; --line) {
    std::u16string text = searchableLine(e, line);
    int limit = line == s.line ? s.column : static_cast<int>(text.size());
    for (int column = std::min(limit - n + 1, static_cast<int>(text.size()) - n + 1); column >= 1; --column) {
      if (!matcher.at(text, column - 1)) continue;
      if (selected && line == first.row && column < first.column) return 0;
      s.line = line;
      s.column = column - 1;
      match = {{line, column}, {line, column + n}};
      return column;
    }
  }
  return 0;
}

// A regular-expression step over the whole text. The match may run over several rows; the
// search position moves behind it going forward and before it going backward.
int regExpStep(Editor& e, std::u16string_view pattern, Match& match, std::u16string& text) {
  SearchState& s = e.module.search;
  s.patternError.clear();
  text = edit_GetText(e); // rows joined as the text is: no line feed at a soft break
  std::u16string wrapped =
      s.options.wholeWords ? u"\\b" + std::u16string(pattern) + u"\\b" : std::u16string(pattern);
  bool forward = s.options.forward != 0;
  // Going backward the search column is the last one a match may cover, so the offset is that
  // of the column after it.
  long long startOffset = line_PositionOf(e, std::max(s.line, 1), std::max(s.column, 1)) - 1;
  if (!forward && s.column >= 1) ++startOffset;
  if (startOffset < 0 || startOffset > static_cast<long long>(text.size())) return 0;
  // Going forward matches must end by `limit`; going backward start at or after it.
  long long limit = forward ? static_cast<long long>(text.size()) : 0;
  if (s.selectedText && e.selection.active()) {
    Place last = e.selection.last();
    limit = forward ? line_PositionOf(e, last.row, last.column + e.module.replace.lengthCorrection) - 1
                    : line_PositionOf(e, e.selection.first().row, e.selection.first().column) - 1;
  }
  int offset = static_cast<int>(startOffset);
  int range = static_cast<int>(limit - startOffset);
  if (range == 0 || (forward ? range < 0 : range > 0)) return 0;
  RegexPort& regex = e.module.regex();
  if (regex.compile(wrapped, s.options.caseSensitive == 0) != 1) {
    s.patternError = regex.lastError();
    return 0;
  }
  int start = 0;
  int length = 0;
  while (true) {
    int result = regex.searchRange(text, start, length, offset, range);
    if (result <= 0) {
      if (result == -2) s.patternError = regex.lastError();
      return 0;
    }
    if (forward && length == 0) {
      // An empty match is passed over: search again from the unit after it.
      offset = start + 1;
      range = static_cast<int>(limit - offset);
      if (range <= 0) return 0;
      continue;
    }
    if (!forward && (start + length > startOffset || length == 0)) {
      offset = start - 1;
      range = static_cast<int>(limit - offset);
      if (offset < 0 || range > 0) return 0;
      continue;
    }
    break;
  }
  if (forward && start + length > limit) return 0;
  s.lastMatch = text.substr(start, length);
  line_PlaceOfPosition(e, start + 1, match.start);
  line_PlaceOfPosition(e, start + length + 1, match.end);
  s.line = forward ? match.end.row : match.start.row;
  s.column = forward ? match.end.column : match.start.column - 1;
  return match.start.column;
}

void showMatch(Editor& e, const Match& match) {
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  bool forward = e.module.search.options.forward != 0;
  e.selection = Selection::between(match.start, match.end);
  Place caret = forward ? match.end : match.start;
  e.showCaretAt(caret.row, caret.column, std::max(1, e.visibleRows / 2));
  undo_PushCaretMove(e, before, selectionBefore);
}

// The plain step in the word-wrap store: over logical lines, so that a match may run over a
// soft break. Offsets are visible units of the logical line (hyperfields never cross rows).
int plainStepWrapped(Editor& e, std::u16string_view pattern, Match& match) {
  SearchState& s = e.module.search;
  PlainMatcher matcher(pattern, s.options);
  int n = static_cast<int>(pattern.size());
  if (n == 0) return 0;
  bool forward = s.options.forward != 0;
  int row = std::clamp(s.line, 1, e.lineCount);
  LogicalLine line = wrap_LineAt(e, row);
  bool first = true;
  while (true) {
    std::u16string visible;
    std::vector<int> rowStarts;
    for (const std::u16string& r : line.rows) {
      rowStarts.push_back(static_cast<int>(visible.size()));
      visible += e.hyperMode ? field_VisibleText(r) : r;
    }
    int size = static_cast<int>(visible.size());
    int k = row - line.firstRow;
    int found = -1;
    if (forward) {
      int from = first ? rowStarts[k] + std::max(s.column, 1) - 1 : 0;
      for (int i = from; i + n <= size && found < 0; ++i)
        if (matcher.at(visible, static_cast<std::size_t>(i))) found = i;
    } else {
      int limit = first ? rowStarts[k] + std::max(s.column, 0) : size; // a match ends by it
      for (int i = std::min(limit, size) - n; i >= 0 && found < 0; --i)
        if (matcher.at(visible, static_cast<std::size_t>(i))) found = i;
    }
    if (found >= 0) {
      // The start in the row it begins; the end in the row of the match's last unit.
      auto placeOf = [&](int offset, bool end) {
        std::size_t j = 0;
        while (j + 1 < rowStarts.size() && (end ? rowStarts[j + 1] < offset : rowStarts[j + 1] <= offset))
          ++j;
        return Place{line.firstRow + static_cast<int>(j), offset - rowStarts[j] + 1};
      };
      match = {placeOf(found, false), placeOf(found + n, true)};
      if (s.selectedText) {
        // A selected-text search keeps to the selection (its end moved by earlier replacements).
        const Place first = e.selection.first(), last = e.selection.last();
        const Place end{last.row, last.column + e.module.replace.lengthCorrection};
        if (forward ? sel_IsAtOrAfter(match.start, end) : !sel_IsAtOrAfter(match.start, first)) return 0;
      }
      s.line = forward ? match.end.row : match.start.row;
      s.column = forward ? match.end.column : match.start.column - 1;
      return match.start.column;
    }
    first = false;
    if (forward) {
      if (line.lastRow() >= e.lineCount) return 0;
      line = wrap_LineAt(e, line.lastRow() + 1);
    } else {
      if (line.firstRow <= 1) return 0;
      line = wrap_LineAt(e, line.firstRow - 1);
    }
  }
}

int searchStep(Editor& e, std::u16string_view pattern, Match& match, std::u16string& text) {
  SearchState& s = e.module.search;
  if (s.options.regularExpressions) return regExpStep(e, pattern, match, text);
  if (e.wrapStore) return plainStepWrapped(e, pattern, match);
  return plainStep(e, pattern, match);
}

// Change all in the word-wrap store: the match (visible columns of a row) is replaced in its
// logical line, which is laid out again; the record names the change by its logical place, so
// that undo and redo stay right while the rows move. False for a match that touches a
// hyperfield, which is passed over.
bool replaceInLogicalLine(Editor& e, const Match& match, const std::u16string& replacement) {
  bool hyper = e.hyperMode != 0;
  std::u16string row = e.readRow(match.start.row);
  if (hyper) {
    // Over a soft break only plain text is replaced; in a row, not what touches a hyperfield.
    FieldSplit split(row);
    if (match.start.row != match.end.row) return false;
    if (split.hasFields && !field_IsPlainRange(split, match.start.column, match.end.column - 1)) return false;
  }
  Place logical = wrap_ToLogical(e, match.start);
  Place logicalEnd = wrap_ToLogical(e, match.end);
  if (logicalEnd.row != logical.row || logicalEnd.column < logical.column) return false;
  std::u16string matched = wrap_LineAt(e, logical.row)
                               .text()
                               .substr(static_cast<std::size_t>(logical.column - 1),
                                       static_cast<std::size_t>(logicalEnd.column - logical.column));
  Selection selection = e.selection;
  if (!wrap_ReplaceAt(e, logical, matched, replacement)) return false;
  bool forward = e.module.search.options.forward != 0;
  Place after =
      wrap_ToScreen(e, {logical.row, logical.column + (forward ? static_cast<int>(replacement.size()) : 0)});
  UndoRecord r;
  r.kind = undoReplaceAllLine;
  r.place = logical;
  r.text1 = matched;
  r.text2 = replacement;
  r.selectionBefore = selection;
  r.selectionAfter = selection;
  e.pushUndo(std::move(r), after, after);
  e.module.search.line = after.row;
  e.module.search.column = forward ? after.column : after.column - 1;
  return true;
}

} // namespace

void edit_SetSearchOptions4(EditorModule& m, int wholeWords, int caseSensitive, int forward, int regExp) {
  m.colours.init();
  m.search.options = {wholeWords != 0, caseSensitive != 0, forward != 0, regExp != 0};
}

void edit_Set_Search_Pattern(EditorModule& m, std::u16string_view pattern) {
  m.search.patterns.add(pattern);
}

int srch_From(Editor& e, std::u16string_view pattern, bool show) {
  Match match;
  std::u16string text;
  int column = searchStep(e, pattern, match, text);
  if (column != 0 && show) showMatch(e, match);
  return column;
}

int edit_SearchStr(Editor& e, std::u16string_view pattern) {
  e.module.replace.lengthCorrection = 0;
  if (!startPosition(e)) return 0;
  return srch_From(e, pattern, true) != 0 ? 1 : 0;
}

std::u16string srch_NotFoundNote(std::u16string_view pattern) {
  return u"Search string not found: '" + std::u16string(pattern) + u"'";
}

std::optional<std::u16string> edit_SearchAgain(Editor& e, std::u16string_view pattern) {
  SearchState& s = e.module.search;
  s.selectedText = 0;
  s.entireScope = 0;
  if (edit_SearchStr(e, pattern) == 0) return srch_NotFoundNote(pattern);
  return std::nullopt;
}

std::optional<std::u16string> edit_SearchAgain(Editor& e) {
  const std::u16string* pattern = e.module.search.patterns.current();
  if (!pattern) return std::nullopt;
  std::u16string copy = *pattern;
  return edit_SearchAgain(e, copy);
}

std::vector<long long> edit_SearchSubStr(EditorModule& m, std::u16string_view pattern,
                                         std::u16string_view text, std::vector<std::u16string>& lines,
                                         int caseSensitive, int wholeWords) {
  return edit_SearchSubStrRE(m, pattern, text, lines, caseSensitive, wholeWords, 0);
}

int srch_ReplaceAll(Editor& e, std::u16string_view pattern, std::u16string_view replacement) {
  EditorModule& m = e.module;
  m.replace.replacing = 1;
  m.replace.changeAll = 1;
  m.replace.lengthCorrection = 0;
  m.replace.count = 0;
  bool forward = m.search.options.forward != 0;
  if (startPosition(e)) {
    Match match;
    int column;
    std::u16string text;
    bool regExp = m.search.options.regularExpressions != 0;
    while ((column = searchStep(e, pattern, match, text)) != 0) {
      // Outside the word-wrap store a match over several rows is not replaced: replacing works in
      // a row there.
      if (match.start.row != match.end.row && !e.wrapStore) continue;
      int line = match.start.row;
      int length = match.length();
      std::u16string replacementText(replacement);
      if (regExp && !replacement.empty() && m.regex().replace(text, replacement, replacementText) == 0) {
        m.search.patternError = m.regex().lastError();
        break;
      }
      if (e.wrapStore) {
        if (!replaceInLogicalLine(e, match, replacementText)) continue;
        ++m.replace.count;
        continue;
      }
      std::u16string old = e.readRow(line);
      std::u16string visible = e.hyperMode ? field_VisibleText(old) : old;
      std::u16string updated =
          visible.substr(0, column - 1) + replacementText + visible.substr(column - 1 + length);
      if (e.hyperMode && visible != old) break; // matches next to hyperfields are not replaced here
      e.writeRow(line, updated);
      e.recolour(line, line);
      Place caret{line, forward ? column + static_cast<int>(replacementText.size()) : column};
      UndoRecord r;
      r.kind = undoReplaceAllLine;
      r.text1 = old;
      r.text2 = updated;
      r.selectionBefore = e.selection;
      r.selectionAfter = e.selection;
      e.pushUndo(std::move(r), caret, caret);
      m.search.column = forward ? column + static_cast<int>(replacementText.size()) : column - 1;
      ++m.replace.count;
    }
    if (m.replace.count > 0 && !e.selection.active()) {
      const UndoRecord* last = e.undo.current();
      if (last) e.showCaretAt(last->caretAfter.row, last->caretAfter.column);
    }
  }
  m.replace.replacing = 0;
  m.replace.changeAll = 0;
  return m.replace.count;
}

std::vector<long long> edit_SearchSubStrRE(EditorModule& m, std::u16string_view pattern,
                                           std::u16string_view text, std::vector<std::u16string>& lines,
                                           int caseSensitive, int wholeWords, int regExp) {
  m.search.patterns.add(pattern);
  std::vector<long long> positions;
  auto lineOf = [&](std::size_t index) {
    std::size_t start = text.rfind(u'\n', index == 0 ? 0 : index - 1);
    start = start == std::u16string_view::npos || index == 0 ? 0 : start + 1;
    if (index > 0 && text[index - 1] == u'\n') start = index;
    std::size_t end = text.find(u'\n', index);
    return std::u16string(text.substr(start, end == std::u16string_view::npos ? end : end - start));
  };
  if (!regExp) {
    SearchOptions options{wholeWords, caseSensitive, 1, 0};
    PlainMatcher matcher(pattern, options);
    for (std::size_t i = 0; i + pattern.size() <= text.size() && !pattern.empty(); ++i) {
      if (!matcher.at(text, i)) continue;
      positions.push_back(static_cast<long long>(i) + 1);
      lines.push_back(lineOf(i));
    }
    return positions;
  }
  std::u16string wrapped = wholeWords ? u"\\b" + std::u16string(pattern) + u"\\b" : std::u16string(pattern);
  int offset = 0;
  long long previous = -1;
  while (offset <= static_cast<int>(text.size())) {
    int start = 0;
    int length = 0;
    int result = m.regex().searchRangeCompile(wrapped, text, start, length, offset,
                                              static_cast<int>(text.size()) - offset, caseSensitive == 0);
    if (result <= 0) {
      if (result == -2) m.search.patternError = m.regex().lastError();
      break;
    }
    if (start <= previous) break;
    positions.push_back(start + 1);
    lines.push_back(lineOf(start));
    previous = start;
    offset = start + length; // an empty match is found again there, which ends the search
  }
  return positions;
}

} // namespace cvx::edit
