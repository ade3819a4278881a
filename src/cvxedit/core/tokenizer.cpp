// The colouring scanner. It realises the lexical rules of the colouring states (normal, block
// comment, verbatim string) and the two splits directly as a hand-written loop over the line,
// one step per token.
#include "cvxedit/core/tokenizer.h"

#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/keywordSet.h"
#include "platform/charClass.h"

#include <array>
#include <string>

namespace cvx::edit {

namespace {

// Turns one line of text into a list of runs, each a length and an attribute, closed by a {0, 0}
// run. Runs hold no positions, so they must be emitted in text order. The scanner starts in the
// mode that the line state gives, goes through the line token by token and writes the state at its
// end back, so that comments and verbatim strings can span lines. A keyword class found in the
// rules' table can replace a token's own attribute. The two splits carry no state between lines:
// one separates words, the other shows the parts of fields.
bool isAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isHexDigit(char16_t c) {
  return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
// ASCII answered here: the scanner asks for every unit of every row.
bool isLower(char16_t c) {
  return c < 128 ? c >= u'a' && c <= u'z' : platform::isCharLower(c);
}
bool isUpper(char16_t c) {
  return c < 128 ? c >= u'A' && c <= u'Z' : platform::isCharUpper(c);
}
bool isLetter(char16_t c) {
  return isLower(c) || isUpper(c);
}
// Letters, digits and '_' among the ASCII units.
constexpr std::array<bool, 128> asciiWordChars = [] {
  std::array<bool, 128> table{};
  for (char16_t c = 0; c < 128; ++c)
    table[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  return table;
}();
// Accelerate the ASCII case with one look-up: words are scanned unit by unit on every keystroke.
inline bool isWordChar(char16_t c) {
  return c < 128 ? asciiWordChars[c] : isLetter(c);
}
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Appends a run of a split unless it is empty or the run limit is reached.
void appendRun(std::vector<Run>& runs, std::size_t length, int attribute) {
  if (length > 0 && runs.size() < runLimit)
    runs.push_back({static_cast<std::int32_t>(length), static_cast<std::uint16_t>(attribute)});
}

// The end of the blank run that starts at i.
std::size_t blankRunEnd(std::u16string_view line, std::size_t i) {
  while (i < line.size() && isBlank(line[i])) ++i;
  return i;
}

// A field is fieldOpen, its text, optionally fieldSeparator with further units, then fieldClose.
// Both splits also end a field at the next fieldOpen or at the end of the line.
constexpr char16_t fieldOpen = 11;
constexpr char16_t fieldSeparator = 14;
constexpr char16_t fieldClose = 15;

// Scans a single line: the constructor unpacks the incoming state and run() does the rest. The
// rules, the line's units, the runs and the state belong to the caller and must outlive the
// scanner; runs and state are changed in place.
class LineScanner {
public:
  LineScanner(const ScanRules& rules, std::u16string_view line, std::vector<Run>& runs, std::uint32_t& state)
      : rules_(rules), line_(line), n_(line.size()), runs_(runs), state_(state) {
    // Bits 4-15 of the state hold the comment nesting depth. The opened and closed bits describe
    // this line alone, so they are cleared before scanning.
    depth_ = (state >> 4) & 0xFFF;
    state_ &= ~(commentOpenedBit | commentClosedBit);
  }

  void run(ScanStart start) {
    runs_.clear();
    std::uint32_t end = 0;
    // A construct carried in from the line before is finished first. If it ends on this line, its
    // scan returns true and the last branch goes on with normal text at resumeAt_.
    if (start == ScanStart::blockComment && !scanBlockComment(0)) {
      end = 1;
    } else if (start == ScanStart::verbatimString && !scanVerbatimRest(0)) {
      end = 2;
    } else {
      end = scanNormal(start == ScanStart::normal ? 0 : resumeAt_);
    }
    // A depth that came in with the state and was not closed makes the next line start as a block
    // comment, even though this line ended in normal text.
    if (end == 0 && depth_ != 0) end = 1;
    // Replaces bits 0-1 and 4-15 and keeps bits 2 and 3: an open comment at depth 2 stores 0x21 in
    // the replaced bits.
    state_ = (state_ & ~0xFFF3u) | end | ((depth_ & 0xFFF) << 4);
    // The closing run is added even when the limit is reached, so the vector can hold runLimit + 1
    // entries.
    runs_.push_back({0, 0});
  }

private:
  bool type3() const { return rules_.coloringType == 3; }
  // Past the end this gives 0, which matches no rule, so callers can look ahead without a bounds
  // test.
  char16_t at(std::size_t i) const { return i < n_ ? line_[i] : 0; }
  bool full() const { return runs_.size() >= runLimit; }

  void emit(std::size_t length, int attribute) {
    if (length == 0 || full()) return;
    runs_.push_back({static_cast<std::int32_t>(length), static_cast<std::uint16_t>(attribute)});
  }

  // Looks a token up; returns the keyword class or 0.
  int lookup(std::size_t from, std::size_t length) {
    // Tokens of 256 units or more are not looked up and keep the attribute the scanner gave them.
    if (!rules_.keywordSwitch || !rules_.keywords || length >= 256) return 0;
    std::uint16_t keywordClass = 0;
    if (!rules_.keywords->lookup(line_.substr(from, length), static_cast<int>(length), &keywordClass))
      return 0;
    return keywordClass;
  }

  // Emits a looked-up token and applies the "end" rule.
  void emitLookedUp(std::size_t from, std::size_t length, int attribute) {
    int keywordClass = lookup(from, length);
    std::u16string_view text = line_.substr(from, length);
    if (keywordClass != 0) {
      // An "end" run takes the class of the word that completes it. If the table gives "end" class
      // 10 and "if" class 12, "end if" becomes (3,12), (1,15), (2,12).
      if (keywordClass == 12 && endRun_ >= 0 && (text == u"if" || text == u"try" || text == u"foreach"))
        runs_[endRun_].attribute = 12;
      endRun_ = -1;
      emit(length, keywordClass);
      if (keywordClass == 10 && text == u"end" && !runs_.empty())
        endRun_ = static_cast<int>(runs_.size()) - 1;
      return;
    }
    // Blanks leave endRun_ alone, so "end" and "if" may stand apart; another token that comes
    // through here without a class breaks the pair.
    if (rules_.keywordSwitch && attribute != 15) endRun_ = -1;
    emit(length, attribute);
  }

  // Units that no other rule claims pile up from ordinaryStart_ and become one run here. A branch
  // must flush them before it emits its own token, or take them into its own run; otherwise the
  // runs would no longer line up with the text.
  void flushOrdinary(std::size_t upTo) {
    if (ordinaryStart_ < 0) return;
    emitLookedUp(ordinaryStart_, upTo - ordinaryStart_, 0);
    ordinaryStart_ = -1;
  }

  std::size_t wordEnd(std::size_t i) const {
    while (i < n_ && isWordChar(line_[i])) ++i;
    return i;
  }

  // Returns the end state bits 0-1.
  std::uint32_t scanNormal(std::size_t i) {
    // The order of the branches decides between rules that share a first unit, such as the three
    // that begin with a dot or the two that begin with a slash.
    while (i < n_ && !full()) {
      char16_t c = line_[i];
      char16_t next = at(i + 1);
      if (isBlank(c)) {
        flushOrdinary(i);
        std::size_t j = i;
        while (j < n_ && isBlank(line_[j])) ++j;
        emitLookedUp(i, j - i, 15);
        i = j;
      } else if (isLower(c)) {
        flushOrdinary(i);
        std::size_t j = wordEnd(i);
        emitLookedUp(i, j - i, 1);
        i = j;
      } else if (isUpper(c)) {
        flushOrdinary(i);
        std::size_t j = wordEnd(i);
        // Words that begin with an upper-case letter are not looked up, so a keyword entry spelt
        // that way has no effect.
        emit(j - i, rules_.coloringType == 0 ? 2 : 1);
        i = j;
      } else if (c == u'_') {
        flushOrdinary(i);
        if (isWordChar(next)) {
          std::size_t j = wordEnd(i);
          emit(j - i, rules_.coloringType == 0 ? 21 : 1);
          i = j;
        } else {
          emitLookedUp(i, 1, 1);
          ++i;
        }
      } else if (c == u'"') {
        flushOrdinary(i);
        i = scanString(i);
      } else if (c == u'\'') {
        flushOrdinary(i);
        i = scanCharLiteral(i);
      } else if (c == u'/' && next == u'*') {
        flushOrdinary(i);
        // The depth must be raised before the scan, which ends the comment when its closing mark
        // brings the depth back to 0. Passing i as the start puts the opening mark into the run.
        openComment();
        if (!scanBlockComment(i + 2, i)) return 1;
        i = resumeAt_;
      } else if (c == u'/' && next == u'/' && type3()) {
        flushOrdinary(i);
        emit(n_ - i, 14);
        return 0;
      } else if (c == u'*' && (next == u'/' || (type3() && (next == u'%' || next == u'@')))) {
        std::size_t from = ordinaryStart_ >= 0 ? ordinaryStart_ : i;
        ordinaryStart_ = -1;
        state_ |= commentClosedBit;
        emit(n_ - from, 4);
        return 0;
      } else if (c == u'%' && !type3()) {
        flushOrdinary(i);
        scanLineComment(i);
        return 0;
      } else if (c == u'.' && isAsciiDigit(next)) {
        flushOrdinary(i);
        i = scanNumberTail(i, i + 1, true);
      } else if (c == u'.' && next == u'.') {
        // Takes all the dots at once, so that the last one is not read with a following digit as a
        // fraction: "1..5" gives (1,7), (2,0), (1,7).
        if (ordinaryStart_ < 0) ordinaryStart_ = static_cast<long>(i);
        while (i < n_ && line_[i] == u'.') ++i;
      } else if (isAsciiDigit(c)) {
        flushOrdinary(i);
        i = scanNumber(i);
      } else if (c == u'(' || c == u')') {
        flushOrdinary(i);
        emitLookedUp(i, 1, 16);
        ++i;
      } else if (c == u'[' || c == u']' || c == u'|') {
        flushOrdinary(i);
        emitLookedUp(i, 1, 17);
        ++i;
      } else if (c == u';') {
        flushOrdinary(i);
        emitLookedUp(i, 1, 18);
        ++i;
      } else if (c == u'@' && next == u'"' && !type3()) {
        // Pending ordinary units are not flushed but join the string's run, which therefore starts
        // at from.
        std::size_t from = ordinaryStart_ >= 0 ? ordinaryStart_ : i;
        ordinaryStart_ = -1;
        verbatimStart_ = from;
        if (!scanVerbatimRest(i + 2)) return 2;
        i = resumeAt_;
      } else if (c == u'#' && rules_.keywordSwitch && rules_.keywords && isWordChar(next)) {
        flushOrdinary(i);
        i = scanDirective(i);
      } else {
        // A '#' starts a new ordinary run, so it does not merge with units before it.
        if (c == u'#') flushOrdinary(i);
        if (ordinaryStart_ < 0) ordinaryStart_ = static_cast<long>(i);
        ++i;
      }
    }
    flushOrdinary(n_);
    return 0;
  }

  // "#" directly followed by a word: the joined text is looked up as one token.
  std::size_t scanDirective(std::size_t i) {
    std::size_t j = wordEnd(i + 1);
    // With "#if" in the table the three units form one run; without it, '#' is emitted alone and
    // the word is coloured by the same rules as in scanNormal.
    int keywordClass = lookup(i, j - i);
    if (keywordClass != 0) {
      emitLookedUp(i, j - i, 0);
      return j;
    }
    emitLookedUp(i, 1, 0);
    char16_t first = line_[i + 1];
    if (isLower(first) || (first == u'_' && !isWordChar(at(i + 2))))
      emitLookedUp(i + 1, first == u'_' ? 1 : j - i - 1, 1);
    else if (isUpper(first))
      emit(j - i - 1, rules_.coloringType == 0 ? 2 : 1);
    else if (first == u'_') {
      emit(j - i - 1, rules_.coloringType == 0 ? 21 : 1);
    } else {
      return scanNumber(i + 1);
    }
    // A lone '_' is a token of one unit, so scanning goes on right after it.
    return first == u'_' && !isWordChar(at(i + 2)) ? i + 2 : j;
  }

  std::size_t scanString(std::size_t i) {
    std::size_t j = i + 1;
    while (j < n_) {
      if (line_[j] == u'\\') {
        // Skips the escaped unit too, so an escaped quote does not close the string. A backslash
        // at the very end takes j past n_, which is why the unclosed case below uses n_.
        j += 2;
        continue;
      }
      if (line_[j] == u'"') {
        emitLookedUp(i, j + 1 - i, 3);
        return j + 1;
      }
      ++j;
    }
    // An unclosed string ends with its line: it gets attribute 4 and nothing is carried to the
    // next line.
    emitLookedUp(i, n_ - i, 4);
    return n_;
  }

  std::size_t scanCharLiteral(std::size_t i) {
    std::size_t j = i + 1;
    if (j >= n_) {
      emitLookedUp(i, 1, 4);
      return n_;
    }
    if (line_[j] == u'\'') {
      emitLookedUp(i, 2, 5);
      return j + 1;
    }
    if (line_[j] == u'\\') {
      char16_t e = at(j + 1);
      static constexpr std::u16string_view escapes = u"abfnrtv'\"\\";
      if (e != 0 && escapes.find(e) != std::u16string_view::npos) {
        j += 2;
      } else if (e == u'u') {
        std::size_t k = j + 2;
        int digits = 0;
        while (digits < 4 && k < n_ && isHexDigit(line_[k])) ++k, ++digits;
        if (digits < 4) {
          emitLookedUp(i, k - i, 5);
          return k;
        }
        j = k;
      } else {
        emitLookedUp(i, j + 1 - i, 5);
        return j + 1;
      }
    } else {
      ++j;
    }
    if (at(j) == u'\'' && j < n_) {
      emitLookedUp(i, j + 1 - i, 5);
      return j + 1;
    }
    // Without a closing quote only the part read so far gets attribute 4, and the rest is scanned
    // as normal text.
    emitLookedUp(i, j - i, 4);
    return j;
  }

  // Splits by prefix: 0x gives attribute 6 and 0o gives 9. Numbers that begin with 0 are emitted
  // without a table lookup.
  std::size_t scanNumber(std::size_t i) {
    if (line_[i] == u'0') {
      char16_t next = at(i + 1);
      if (next == u'x' || next == u'X') {
        std::size_t j = i + 2;
        while (j < n_ && isHexDigit(line_[j])) ++j;
        emit(j - i, 6);
        return j;
      }
      if (next == u'o') {
        std::size_t j = i + 2;
        while (j < n_ && line_[j] >= u'0' && line_[j] <= u'7') ++j;
        emit(j - i, 9);
        return j;
      }
      // A plain leading zero is a token of its own: "012" gives (1,7) and then (2,7).
      if (next != u'.' && next != u'e' && next != u'E') {
        emit(1, 7);
        return i + 1;
      }
      return scanDecimal(i, false);
    }
    return scanDecimal(i, true);
  }

  std::size_t scanDecimal(std::size_t i, bool lookedUp) {
    std::size_t j = i;
    while (j < n_ && isAsciiDigit(line_[j])) ++j;
    bool real = false;
    // The dot belongs to the number only when a digit follows, which leaves ".." for scanNormal.
    if (at(j) == u'.' && isAsciiDigit(at(j + 1))) {
      real = true;
      j += 1;
      while (j < n_ && isAsciiDigit(line_[j])) ++j;
    }
    return finishNumber(i, j, real, lookedUp);
  }

  // A number that began with "." and a digit: j is at the first digit of the fraction.
  std::size_t scanNumberTail(std::size_t i, std::size_t j, bool lookedUp) {
    while (j < n_ && isAsciiDigit(line_[j])) ++j;
    return finishNumber(i, j, true, lookedUp);
  }

  std::size_t finishNumber(std::size_t i, std::size_t j, bool real, bool lookedUp) {
    if (at(j) == u'e' || at(j) == u'E') {
      std::size_t k = j + 1;
      if (at(k) == u'+' || at(k) == u'-') ++k;
      // An exponent without digits gets attribute 4, sign included: "2e+" is (3,4), while "2.5e-3"
      // is (6,8).
      if (!isAsciiDigit(at(k)) || k >= n_) {
        emitNumber(i, k - i, 4, lookedUp);
        return k;
      }
      while (k < n_ && isAsciiDigit(line_[k])) ++k;
      emitNumber(i, k - i, 8, lookedUp);
      return k;
    }
    emitNumber(i, j - i, real ? 8 : 7, lookedUp);
    return j;
  }

  void emitNumber(std::size_t from, std::size_t length, int attribute, bool lookedUp) {
    if (lookedUp)
      emitLookedUp(from, length, attribute);
    else
      emit(length, attribute);
  }

  void openComment() {
    ++depth_;
    state_ |= commentOpenedBit;
  }

  // Type 3 has two more opening marks inside a comment, "%*" and "@*"; closes() has their
  // counterparts.
  bool opensNested(std::size_t j) const {
    char16_t c = line_[j];
    return (c == u'/' || (type3() && (c == u'%' || c == u'@'))) && at(j + 1) == u'*';
  }
  bool closes(std::size_t j) const {
    char16_t next = at(j + 1);
    return line_[j] == u'*' && (next == u'/' || (type3() && (next == u'%' || next == u'@')));
  }

  // Scans comment text from j (the comment run began at `from`). Returns true when the comment
  // ended on this line (resumeAt_ is then the position after it).
  bool scanBlockComment(std::size_t j, std::size_t from = 0) {
    while (j < n_ && !full()) {
      if (opensNested(j)) {
        openComment();
        j += 2;
      } else if (closes(j)) {
        // The state can say "in a comment" with depth 0; without this test the unsigned depth
        // would wrap round.
        if (depth_ > 0) --depth_;
        state_ |= commentClosedBit;
        j += 2;
        if (depth_ == 0) {
          emit(j - from, 14);
          resumeAt_ = j;
          return true;
        }
      } else if (line_[j] == u'%' && !type3()) {
        // Outside type 3 a '%' hides the rest of the line, so a closing mark after it does not
        // count.
        j = n_;
      } else if (line_[j] == u'"') {
        // Quoted text is passed over, so marks inside it neither open nor close a comment; an
        // unclosed quote reaches to the end of the line.
        ++j;
        while (j < n_ && line_[j] != u'"') ++j;
        if (j < n_) ++j;
      } else if (line_[j] == u'@' && !type3() && isTagChar(at(j + 1))) {
        stepOverTag(from, j);
      } else {
        ++j;
      }
    }
    emit(n_ - from, 14);
    return false;
  }

  static bool isTagChar(char16_t c) { return isLetter(c) || isAsciiDigit(c); }

  // A documentation tag at j inside comment text that began at `from`. Returns the position
  // after the tag when it became a run of its own, or j when it stays comment text (in which
  // case the caller steps over the tag).
  std::size_t scanTag(std::size_t from, std::size_t j) {
    std::size_t k = j + 1;
    while (k < n_ && isTagChar(line_[k])) ++k;
    // A tag that runs into '.' or '-' is left as plain comment text, and j returned unchanged
    // tells the caller so.
    if (at(k) == u'.' || at(k) == u'-') return j;
    // The text before the tag must go out first. If "@doc" has class 13, "% see @doc x" gives
    // (6,14), (4,13), (2,14).
    emit(j - from, 14);
    int keywordClass = lookup(j, k - j);
    emit(k - j, keywordClass == 13 ? 13 : 14);
    return k;
  }

  // Steps over a tag at j: a tag of its own starts new comment text after it, one that stays
  // comment text is passed.
  void stepOverTag(std::size_t& from, std::size_t& j) {
    std::size_t afterTag = scanTag(from, j);
    if (afterTag == j) {
      ++j;
      while (j < n_ && isTagChar(line_[j])) ++j;
    } else {
      from = j = afterTag;
    }
  }

  void scanLineComment(std::size_t i) {
    std::size_t from = i;
    std::size_t j = i + 1;
    while (j < n_ && !full()) {
      if (line_[j] == u'@' && isTagChar(at(j + 1))) {
        stepOverTag(from, j);
      } else {
        ++j;
      }
    }
    emit(n_ - from, 14);
  }

  // Verbatim string text from j; true when its closing quote is on this line.
  bool scanVerbatimRest(std::size_t j) {
    std::size_t from = verbatimStart_;
    while (j < n_ && line_[j] != u'"') ++j;
    if (j < n_) {
      emit(j + 1 - from, 3);
      resumeAt_ = j + 1;
      return true;
    }
    emit(n_ - from, 3);
    return false;
  }

  const ScanRules& rules_;
  std::u16string_view line_;
  std::size_t n_;
  std::vector<Run>& runs_;
  std::uint32_t& state_;
  std::uint32_t depth_ = 0;
  // Start of the ordinary units not yet emitted, or -1 when there are none.
  long ordinaryStart_ = -1;
  // Stays 0 for a string carried in from the line before, whose run starts with the line.
  std::size_t verbatimStart_ = 0;
  // Meaningful only after scanBlockComment or scanVerbatimRest has returned true.
  std::size_t resumeAt_ = 0;
  // Index in runs_ of an "end" that may still be recoloured, or -1.
  int endRun_ = -1;
};

} // namespace

ScanStart tok_StartOf(std::uint32_t lineState) {
  switch (lineState & lineEndMask) {
  case 1:
    return ScanStart::blockComment;
  case 2:
    return ScanStart::verbatimString;
  default:
    return ScanStart::normal;
  }
}

// lineState is both input and output: the nesting depth is taken from it even though the start
// mode is passed separately.
void tok_Tokenize(const ScanRules& rules, std::u16string_view line, std::vector<Run>& runs, ScanStart start,
                  std::uint32_t& lineState) {
  LineScanner(rules, line, runs, lineState).run(start);
}

void tok_ScanLine(ScanVariables& scan, const ScanRules& rules, std::u16string_view line,
                  std::vector<Run>& runs, std::uint32_t& lineState) {
  // Kept for tok_SplitWords, which gets no rules and reads the switch from scan.
  scan.keywordSwitch = rules.keywordSwitch;
  tok_Tokenize(rules, line, runs, tok_StartOf(lineState), lineState);
}

// Of a field only its text gets a run; the delimiters and the part after the separator get none.
// With fields in the line, the run lengths therefore do not add up to the line's length.
void tok_SplitWords(ScanVariables& scan, std::u16string_view line, std::vector<Run>& runs) {
  runs.clear();
  std::size_t n = line.size();
  std::size_t i = 0;
  auto emit = [&](std::size_t length, int attribute) { appendRun(runs, length, attribute); };
  while (i < n && runs.size() < runLimit) {
    char16_t c = line[i];
    if (c == fieldOpen) {
      std::size_t j = i + 1;
      while (j < n && line[j] != fieldSeparator && line[j] != fieldClose && line[j] != fieldOpen) ++j;
      if (j > i + 1) {
        emit(j - i - 1, 19);
        scan.foundFieldText = true;
      }
      while (j < n && line[j] != fieldClose && line[j] != fieldOpen) ++j;
      // Steps over a closing unit, but stops on a fieldOpen so that the next pass starts a new
      // field there.
      i = j < n && line[j] == fieldClose ? j + 1 : j;
    } else if (isWordChar(c) || (c == u'#' && scan.keywordSwitch && i + 1 < n && isWordChar(line[i + 1]))) {
      std::size_t j = i + 1;
      while (j < n && isWordChar(line[j])) ++j;
      emit(j - i, 1);
      i = j;
    } else if (isBlank(c)) {
      std::size_t j = blankRunEnd(line, i);
      emit(j - i, 15);
      i = j;
    } else {
      std::size_t j = i;
      while (j < n && !isWordChar(line[j]) && !isBlank(line[j]) && line[j] != fieldOpen &&
             !(line[j] == u'#' && scan.keywordSwitch && j + 1 < n && isWordChar(line[j + 1]) && j > i))
        ++j;
      if (j == i) ++j;
      emit(j - i, 0);
      i = j;
    }
  }
  runs.push_back({0, 0});
}

// Gives a run to the delimiters and hidden parts too, so below the run limit the lengths add up to
// the line. Open, "ab", separator, "xy", close gives (1,101), (2,19), (1,102), (2,100), (1,103).
bool tok_SplitFields(std::u16string_view line, std::vector<Run>& runs) {
  runs.clear();
  bool found = false;
  std::size_t n = line.size();
  std::size_t i = 0;
  auto emit = [&](std::size_t length, int attribute) { appendRun(runs, length, attribute); };
  while (i < n && runs.size() < runLimit) {
    char16_t c = line[i];
    if (c == fieldOpen) {
      emit(1, 101);
      std::size_t j = i + 1;
      while (j < n && line[j] != fieldSeparator && line[j] != fieldClose && line[j] != fieldOpen) ++j;
      // A field with empty text still gets its delimiter runs but does not count as found.
      if (j > i + 1) found = true;
      emit(j - i - 1, 19);
      i = j;
      if (i < n && line[i] == fieldSeparator) {
        emit(1, 102);
        std::size_t k = i + 1;
        while (k < n && line[k] != fieldClose && line[k] != fieldOpen) ++k;
        emit(k - i - 1, 100);
        i = k;
      }
      if (i < n && line[i] == fieldClose) {
        emit(1, 103);
        ++i;
      }
    } else if (isBlank(c)) {
      std::size_t j = blankRunEnd(line, i);
      emit(j - i, 15);
      i = j;
    } else {
      std::size_t j = i;
      while (j < n && !isBlank(line[j]) && line[j] != fieldOpen) ++j;
      emit(j - i, 0);
      i = j;
    }
  }
  runs.push_back({0, 0});
  return found;
}

} // namespace cvx::edit
