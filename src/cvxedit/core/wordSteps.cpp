// Word boundaries and word steps over the word split of one row.
#include "cvxedit/core/wordSteps.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/tokenizer.h"

#include <vector>

namespace cvx::edit {

namespace {

// Pairs each run with the 1-based column where it starts, so that the step functions can turn
// columns into runs and back. The two vectors always have equal length, and total is the last
// column that a run covers.
struct WordRuns {
  std::vector<Run> runs; // without the 0-length end
  std::vector<int> starts;
  int total = 0;

  // The index of the run that holds the 1-based column, -1 beyond the end.
  int at(int column) const {
    for (std::size_t k = 0; k < runs.size(); ++k)
      if (column >= starts[k] && column < starts[k] + runs[k].length) return static_cast<int>(k);
    return -1;
  }
  int end(int k) const { return starts[k] + runs[k].length; }
  bool isWord(int k) const { return runs[k].attribute == 1 || runs[k].attribute == 19; }
  bool isBlank(int k) const { return runs[k].attribute == 15; }
  bool isOrdinary(int k) const { return runs[k].attribute == 0; }
};

WordRuns split(Editor& e, std::u16string_view line) {
  WordRuns w;
  std::vector<Run> runs;
  ScanVariables& scan = e.module.scan;
  if (e.wrapStore) {
    // The plain variant: no "#" joining.
    bool saved = scan.keywordSwitch;
    // The switch belongs to the module's shared scan state, so it is off for this one split only
    // and put back right after it.
    scan.keywordSwitch = false;
    tok_SplitWords(scan, line, runs);
    scan.keywordSwitch = saved;
  } else {
    tok_SplitWords(scan, line, runs);
  }
  int column = 1;
  for (const Run& r : runs) {
    if (r.length == 0) break;
    w.runs.push_back(r);
    w.starts.push_back(column);
    column += r.length;
  }
  w.total = column - 1;
  return w;
}

} // namespace

// start and end are written only for results 1 and 2; on 0 the caller's values stay as they were.
int word_At(Editor& e, std::u16string_view line, int column, int& start, int& end) {
  WordRuns w = split(e, line);
  int k = w.at(column);
  if (k < 0) return 0;
  if (w.isWord(k)) {
    start = w.starts[k];
    end = w.end(k);
    return 1;
  }
  start = column;
  end = column + 1;
  return 2;
}

int word_Step(Editor& e, std::u16string_view line, int column, bool forward, bool blankOnly, bool continued,
              int& out) {
  WordRuns w = split(e, line);
  out = column;
  int n = static_cast<int>(w.runs.size());
  if (!forward) {
    if (column <= 1) return blankOnly && continued ? 0 : 1;
    // A backward step looks at the character before the caret. The minimum brings a caret beyond
    // the text to the last run; an empty row gives column 0, which no run holds.
    int k = w.at(std::min(column - 1, w.total));
    if (k < 0) return blankOnly && continued ? 0 : 1;
    if (!blankOnly && w.isWord(k)) {
      out = continued ? w.total + 1 : w.starts[k];
      return 0;
    }
    // Ordinary characters go one at a time, but the first of a run falls through so that the
    // blanks before it go too. With a run at columns 4 to 6, caret 7 stops at 6, while caret 5
    // stops at 4 or further left.
    if (blankOnly && w.isOrdinary(k) && column - 1 > w.starts[k] && column - 1 <= w.total) {
      out = column - 1;
      return 0;
    }
    bool nonBlankMet = !w.isBlank(k);
    int position = w.starts[k];
    int j = k - 1;
    if (!blankOnly) {
      if (continued && nonBlankMet) {
        out = w.end(k);
        return 0;
      }
      for (; j >= 0; --j) {
        if (w.isWord(j)) {
          out = w.starts[j];
          return 0;
        }
        if (continued && !w.isBlank(j)) {
          out = w.end(k);
          return 0;
        }
      }
      out = 1;
      return 1;
    }
    // Blanks before the run are taken along: in "ab cd" from column 6 the position goes from 4 to
    // 3, and "ab" then ends the step in this row.
    for (; j >= 0 && w.isBlank(j); --j) position = w.starts[j];
    if (j >= 0) nonBlankMet = true;
    out = position;
    return nonBlankMet || continued ? 0 : 1;
  }

  int k = w.at(column);
  if (k < 0) {
    out = w.total + 1;
    return blankOnly && continued ? 0 : 1;
  }
  if (continued && ((n > 0 && w.isWord(0)) || (blankOnly && !w.isBlank(k)))) {
    out = w.starts[k];
    return 0;
  }
  if (blankOnly && w.isOrdinary(k) && column < w.end(k) - 1) {
    out = column + 1;
    return 0;
  }
  out = w.end(k);
  bool onlyBlanks = w.isBlank(k);
  if (!blankOnly) {
    // A step that starts in a word stops at its end, one that starts elsewhere at the next word:
    // in "ab  cd" column 1 leads to 3, and 3 leads to 5.
    if (w.isWord(k)) return 0;
    for (int j = k + 1; j < n; ++j) {
      if (w.isWord(j)) {
        out = w.starts[j];
        return 0;
      }
      onlyBlanks = onlyBlanks && w.isBlank(j);
      out = w.end(j);
    }
    return onlyBlanks ? 1 : 0;
  }
  int j = k + 1;
  for (; j < n && w.isBlank(j); ++j) out = w.end(j);
  if (j < n) onlyBlanks = false;
  return onlyBlanks ? 1 : 0;
}

void word_MoveCaret(Editor& e, bool forward) {
  int line = e.caretLine();
  std::u16string text = e.readRow(line);
  int column = e.caretColumn;
  int result = word_Step(e, text, column, forward, false, false, column);
  // An empty row returns 1 again and is passed over. At the first or last row the loop ends and
  // the caret takes the column of the last step.
  while (result == 1) {
    int next = line + (forward ? 1 : -1);
    if (next < 1 || next > e.lineCount) break;
    line = next;
    text = e.readRow(line);
    column = forward ? 1 : static_cast<int>(text.size()) + 1;
    result = word_Step(e, text, column, forward, false, true, column);
  }
  e.showCaretAt(line, column, 1);
}

} // namespace cvx::edit
