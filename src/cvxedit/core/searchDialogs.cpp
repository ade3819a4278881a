// The dialogs' button logic (see searchDialogs.h).
#include "cvxedit/core/searchDialogs.h"

#include "cvxedit/core/caretMoves.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/search.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/core/wrapCommands.h"
#include "cvxedit/core/wrapLayout.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Carries out the buttons of the go-to, find and replace dialogs on an editor. The go-to, find and
// replace handlers check the typed text, act, and answer with a note to show or a request to
// close. Options, pattern and replace progress live in the module's shared search and replace
// state, so one press builds on the one before: srch_ReplaceStep replaces the match an earlier
// press selected, then searches for the next. sdlg_ReplaceOpened clears that progress first.
constexpr int changeAllEvent = 10006;

DialogOutcome noteOf(std::u16string note) {
  DialogOutcome outcome;
  outcome.note = std::move(note);
  return outcome;
}

DialogOutcome closing() {
  DialogOutcome outcome;
  outcome.close = true;
  return outcome;
}

// A text of decimal digits only as a number; nothing for anything else (or a value beyond
// 32 bits).
std::optional<long long> digitsOnly(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Checked at each digit, so the value stays far below the range of long long however long the
    // text is.
    if (value > 4294967295LL) return std::nullopt;
  }
  return value;
}

// Replaces the selected match with the replacement and puts the caret after it (forward) or
// at its start (backward), with an undo record.
void replaceSelection(Editor& e, const std::u16string& replacement) {
  Place first = e.selection.first();
  Place last = e.selection.last();
  // A match over several rows is left as it is, without an undo record.
  if (first.row != last.row) return;
  bool forward = e.module.search.options.forward != 0;
  Place before = e.caret();
  Selection selection = e.selection;
  int length = static_cast<int>(replacement.size());
  if (e.wrapStore) {
    std::u16string row = e.readRow(first.row);
    // Columns count what is visible, while matched must be the stored units, so both ends are
    // turned into 0-based indexes of the stored row.
    int raw = line_RawIndex(row, first.column, e.hyperMode != 0);
    int rawEnd = line_RawIndex(row, last.column, e.hyperMode != 0);
    std::u16string matched =
        row.substr(static_cast<std::size_t>(raw), static_cast<std::size_t>(rawEnd - raw));
    // Taken before the replacement, which lays the line out again and may move its rows; the
    // logical place still holds afterwards.
    Place logical = wrap_ToLogical(e, first);
    if (!wrap_ReplaceAt(e, logical, matched, replacement)) return;
    e.selection.on = 0;
    wrap_PlaceLogical(e, {logical.row, logical.column + (forward ? length : 0)});
    UndoRecord r;
    r.kind = undoReplaceLine;
    r.place = logical;
    r.text1 = matched;
    r.text2 = replacement;
    r.selectionBefore = selection;
    e.pushUndo(std::move(r), wrap_ToLogical(e, before), wrap_ToLogical(e, e.caret()));
    return;
  }
  std::u16string old = e.readRow(first.row);
  // The end column is the one after the match: with columns 3 and 6, units 3 to 5 are dropped and
  // the rest goes on from index 5.
  std::u16string updated = old.substr(0, first.column - 1) + replacement + old.substr(last.column - 1);
  e.writeRow(first.row, updated);
  e.recolour(first.row, first.row);
  e.selection.on = 0;
  // Going forward the caret lands behind the new text, so the next search does not find a match
  // inside it.
  e.placeCaret(first.row, first.column + (forward ? length : 0));
  UndoRecord r;
  r.kind = undoReplaceLine;
  r.text1 = old;
  r.text2 = updated;
  r.selectionBefore = selection;
  e.pushUndo(std::move(r), before, e.caret());
}

} // namespace

DialogOutcome sdlg_GotoLine(Editor& e, std::u16string_view text) {
  if (text.empty()) return noteOf(u"Line number is not specified");
  // Text that is not a number becomes 0 and fails the range test below, giving the same note as a
  // line that does not exist.
  long long line = digitsOnly(text).value_or(0);
  if (line < 1 || line > e.lineCount) return noteOf(u"Cannot go to specified Line number");
  edit_GotoLine(e, static_cast<int>(line));
  e.module.gotoHistories.lines.add(text);
  return closing();
}

DialogOutcome sdlg_GotoPosition(Editor& e, std::u16string_view text) {
  if (text.empty()) return noteOf(u"Position is not specified");
  std::optional<long long> position = digitsOnly(text);
  Place place;
  if (!position || *position < 1 || !line_PlaceOfPosition(e, *position, place))
    return noteOf(u"Cannot go to specified Position");
  // The column may be one past the row's last unit, the place behind its text.
  edit_GotoLinePos(e, place.row, std::clamp(place.column, 1, e.rowLength(place.row) + 1));
  e.module.gotoHistories.positions.add(text);
  return closing();
}

DialogOutcome sdlg_Find(Editor& e, std::u16string_view text) {
  if (text.empty()) return noteOf(u"No search string specified");
  // Set before searching, so that the pattern is kept for a later search even when nothing is
  // found.
  edit_Set_Search_Pattern(e.module, text);
  if (edit_SearchStr(e, text) == 0) return noteOf(srch_NotFoundNote(text));
  return closing();
}

int srch_ReplaceStep(Editor& e, std::u16string_view pattern, const std::u16string* replacement,
                     bool findOnly) {
  EditorModule& m = e.module;
  ReplaceState& r = m.replace;
  std::u16string with = replacement ? *replacement : std::u16string();
  if (r.changeAll) {
    // The number of replacements is left in the replace state; the 0 returned here does not mean
    // that nothing was replaced.
    srch_ReplaceAll(e, pattern, with);
    return 0;
  }
  // Without a match from an earlier step nothing is replaced, so the first press after the dialog
  // opens only searches, even if text is selected.
  if (!findOnly && e.selection.active() && r.found) {
    std::u16string text = with;
    if (m.search.options.regularExpressions && replacement && m.regex().hasCompiled()) {
      // Must run before the next search, because the template is filled from the last match. On
      // failure the step ends with the text unchanged. A null replacement skips this and deletes
      // the match.
      if (m.regex().replace(edit_GetText(e), *replacement, text) == 0) return 0;
    }
    replaceSelection(e, text);
  }
  // Later presses go on from the caret.
  r.lengthCorrection = 0;
  int found = edit_SearchStr(e, pattern);
  r.found = found;
  return found;
}

DialogOutcome sdlg_Replace(Editor& e, int button, std::u16string_view findText, std::u16string_view newText) {
  EditorModule& m = e.module;
  if (button == controlChangeAll) {
    m.replace.changeAll = 1;
    // Only a selection over several rows limits the change; one within a row, such as the match
    // last found, does not.
    m.search.selectedText = e.selection.active() && e.selection.first().row != e.selection.last().row;
  }
  if (findText.empty()) return noteOf(u"No search string specified");
  edit_Set_Search_Pattern(m, findText);
  std::u16string replacement(newText);
  // An empty replacement is not added to the history but still takes effect, deleting the matches.
  if (!newText.empty()) m.replace.replacements.add(newText);
  bool findOnly = button == controlFindNext && !m.replace.changeAll;
  m.replace.count = 0;
  DialogOutcome outcome;
  if (m.replace.changeAll) {
    int count = srch_ReplaceAll(e, findText, replacement);
    m.replace.changeAll = 0;
    m.search.entireScope = 0;
    if (count == 0) return noteOf(srch_NotFoundNote(findText));
    outcome.close = true;
    outcome.ownerEvents.push_back({changeAllEvent, count});
    return outcome;
  }
  int found = srch_ReplaceStep(e, findText, newText.empty() ? nullptr : &replacement, findOnly);
  // The entire scope counts for one press only; the next goes on from the caret instead of
  // starting over at the text's end or beginning.
  m.search.entireScope = 0;
  if (!found) outcome.note = srch_NotFoundNote(findText);
  return outcome;
}

void sdlg_Option(EditorModule& m, int control, bool replaceDialog) {
  SearchOptions& o = m.search.options;
  SearchState& s = m.search;
  switch (control) {
  case controlCaseSensitive:
    o.caseSensitive = !o.caseSensitive;
    break;
  case controlWholeWords:
    o.wholeWords = !o.wholeWords;
    break;
  case controlRegularExpressions:
    o.regularExpressions = !o.regularExpressions;
    break;
  case controlForward:
  case controlBackward:
    // Both direction controls end here, and the flag is set rather than flipped, so choosing the
    // same one twice changes nothing.
    o.forward = control == controlForward;
    break;
  case controlFromCursor:
    s.entireScope = 0;
    // The replace dialog changes the scope in use but leaves this choice as it was.
    if (!replaceDialog) s.entireScopeChoice = 0;
    s.selectedText = 0;
    break;
  case controlEntireScope:
    s.entireScope = 1;
    if (!replaceDialog) s.entireScopeChoice = 1;
    s.selectedText = 0;
    break;
  case controlSelectedText:
    s.selectedText = 1;
    // While selectedText is set the search starts from the selection and does not look at this
    // flag.
    s.entireScope = 1;
    break;
  default:
    break;
  }
}

void sdlg_ReplaceOpened(EditorModule& m) {
  m.replace.found = 0;
  m.replace.changeAll = 0;
}

} // namespace cvx::edit
