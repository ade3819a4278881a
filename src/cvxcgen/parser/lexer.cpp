// The lexer: a scanner that reads raw tokens from the UTF-16 text (skipping white space, line ends
// and comments while it counts lines, decoding literals in place, recognising directives), and a
// token reader that turns them into the grammar's tokens (keywords by context, joined string
// literals, token records with positions). Lexical errors go to the message object; scanning goes on.
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/keywordTable.h"
#include "cvxcgen/parser/parseSession.h"
#include "platform/charClass.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cvx::cgen::parser {
namespace {

constexpr std::size_t maxNameLength = 4096;

bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0;
}
bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isHexDigit(char16_t c) {
  return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
int hexValue(char16_t c) {
  return isDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
}

bool isLower(char16_t c) {
  // accelerate the ASCII case
  if (c < 127) return c >= u'a' && c <= u'z';
  return cvx::platform::isCharLower(c);
}
bool isUpper(char16_t c) {
  if (c < 127) return c >= u'A' && c <= u'Z';
  return cvx::platform::isCharUpper(c);
}
// Letters, digits and "_" among the ASCII characters, one flag each.
constexpr auto asciiNameChars = [] {
  std::array<bool, 128> flags{};
  for (int c = 0; c < 128; ++c)
    flags[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return flags;
}();

// The ASCII name characters lower-cased, 0 for every other ASCII character.
constexpr auto asciiNameFold = [] {
  std::array<char16_t, 128> fold{};
  for (int c = 0; c < 128; ++c)
    if (asciiNameChars[c]) fold[c] = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return fold;
}();

bool isNameChar(char16_t c) {
  if (c < 127) return asciiNameChars[c];
  return cvx::platform::isCharAlphaNumeric(c);
}

// The quick hash of a lower-case text that picks its slot among the recently interned symbols
// (FNV-1a over the code units).
constexpr std::uint32_t hashSeed = 2166136261u;
std::uint32_t hashStep(std::uint32_t hash, char16_t c) {
  return (hash ^ c) * 16777619u;
}

char16_t foldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether n units at a and b are equal: four units at a time, then one by one. Names are short,
// and a call of the library's comparison costs more than such a name's units.
bool sameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
  for (; n >= 4; a += 4, b += 4, n -= 4) {
    std::uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return false;
  return true;
}

} // namespace

std::uint32_t ParseSession::columnOf(const char16_t* p) const {
  return static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(p - lineStart_ + 1, 0x7FFFFFFF));
}

// Lines and columns beyond what a packed position holds are clamped, never wrapped; a line is
// never clamped onto the line that means "no position".
PackedCursor ParseSession::pack(std::uint32_t line, std::uint32_t column) const {
  return cvx::runtime::packCursor(std::min(line, cvx::runtime::maxPackedLine),
                                  std::min(column, cvx::runtime::maxPackedColumn));
}

cursor ParseSession::pointCursor(std::uint32_t line, std::uint32_t column) const {
  return pointAt(pack(line, column));
}

cursor ParseSession::rangeCursor(std::uint32_t line, std::uint32_t column, std::uint32_t endLine,
                                 std::uint32_t endColumn) const {
  return cursor{source_, pack(line, column), pack(endLine, endColumn)};
}

void ParseSession::newLine(const char16_t* after) {
  ++line_;
  lineStart_ = after;
}

std::size_t ParseSession::scanNameRest(const char16_t* from) {
  const char16_t* p = from;
  while (isNameChar(*p)) ++p; // the NUL at the end is no name character
  return static_cast<std::size_t>(p - from);
}

// Inline in the scanner: called for every name.
inline void ParseSession::scanName(RawToken& t) {
  char16_t* p = pos_;
  if (*p < 127) {
    // accelerate the ASCII case: the hash of the lower-case form is taken on the way
    std::uint32_t hash = hashSeed;
    char16_t capitals = 0; // not 0 once a character differs from its lower-case form
    char16_t c = *p;
    char16_t folded = asciiNameFold[c];
    do {
      capitals |= c ^ folded;
      hash = hashStep(hash, folded);
      ++p;
    } while ((c = *p) < 127 && (folded = asciiNameFold[c]) != 0); // it folds the end's NUL to 0
    if (c < 127 || !isNameChar(c)) {
      t.length = static_cast<std::size_t>(p - pos_);
      t.lowerHash = hash;
      t.form = capitals ? NameForm::mixedAscii : NameForm::lowerAscii;
      pos_ = p;
      return;
    }
  } else {
    ++p;
  }
  // Letters beyond ASCII: interning lower-cases the text in full.
  p += scanNameRest(p);
  t.length = static_cast<std::size_t>(p - pos_);
  t.form = NameForm::unknown;
  pos_ = p;
}

RawToken ParseSession::popQueue() {
  RawToken t = queue_[queueHead_++];
  if (queueHead_ == queue_.size()) {
    queue_.clear();
    queueHead_ = 0;
  }
  return t;
}

// The text ends in a NUL (its caller's contract): the loops that stop at a character which is not
// a NUL need no test of the end, and a character after one that is not the end's NUL is there.
inline void ParseSession::scanInline(RawToken& t) {
  for (;;) {
    while (isSpace(*pos_)) ++pos_;
    t.form = NameForm::unknown;
    t.lowerHash = 0;
    t.line = line_;
    t.column = columnOf(pos_);
    t.text = pos_;
    char16_t c = *pos_;
    auto single = [&](int kind, std::size_t length) {
      t.kind = kind;
      t.length = length;
      pos_ += length;
    };
    // The character i after c, where the ones between are not NULs (at most the end's NUL).
    auto next = [&](std::size_t i) -> char16_t { return pos_[i]; };
    switch (c) {
    case u'\0':
      if (pos_ < end_) {
        // A NUL inside the text is a stray character like any other: the text goes on after it.
        messages_.cNotExpectedCharacter(pointCursor(t.line, t.column), 0);
        ++pos_;
        continue;
      }
      t.kind = token::END_OF_TEXT;
      t.length = 0;
      return;
    case u'\n':
      // Lines are counted here: a line end is never a token.
      ++pos_;
      newLine(pos_);
      continue;
    case u'\r':
      pos_ += next(1) == u'\n' ? 2 : 1;
      newLine(pos_);
      continue;
    case u'%':
      while (*pos_ != u'\n' && *pos_ != u'\0') ++pos_;
      continue;
    case u'/':
      if (next(1) == u'*') {
        pos_ += 2;
        scanBlockComment(t.line, t.column);
        continue;
      }
      return single(token::MULOP, 1);
    case u'"':
    case u'\'': {
      t = scanQuoted(t.line, t.column);
      return;
    }
    case u'@':
      if (isUpper(next(1))) {
        ++pos_;
        t.text = pos_;
        t.kind = token::GLOBALTYPEVAR;
        t.length = scanNameRest(pos_);
        pos_ += t.length;
        break;
      }
      if (next(1) == u'"') {
        t = scanVerbatim(t.line, t.column);
        return;
      }
      messages_.cTokenExpected(rangeCursor(t.line, t.column, t.line, t.column + 1),
                               u"\" or upper case letter");
      ++pos_;
      // The character after "@" is skipped; a line end stays, so that lines are counted.
      if (pos_ < end_ && *pos_ != u'\n' && *pos_ != u'\r' && *pos_ != u'\0') ++pos_;
      t.kind = token::STRINGLIT;
      t.text = pos_;
      t.length = 0;
      return;
    case u'#': {
      RawToken d = scanDirective(t.line, t.column);
      if (d.kind != rawSkip) {
        t = d;
        return;
      }
      // A "#" without a directive word: recovery has skipped ahead and may have left a token.
      if (!queueEmpty()) {
        t = popQueue();
        return;
      }
      continue;
    }
    case u'_':
      if (isNameChar(next(1))) {
        t.kind = token::UPPERNAME;
        scanName(t);
        break;
      }
      return single(token::UNDERSCORE, 1);
    case u':':
      if (next(1) == u'-') return single(token::IF_SIGN, 2);
      if (next(1) == u':') return single(token::DOUBLECOLON, 2);
      if (next(1) == u'=') return single(token::ASSIGN, 2);
      return single(token::COLON, 1);
    case u'<':
      if (next(1) == u'=' || next(1) == u'>') return single(token::RELOP, 2);
      return single(token::RELOP, 1);
    case u'>':
      if (next(1) == u'=' || next(1) == u'<') return single(token::RELOP, 2);
      return single(token::RELOP, 1);
    case u'=':
      return single(token::RELOP, next(1) == u'=' ? 2 : 1);
    case u'-':
      if (next(1) == u'>') return single(token::ARROW, 2);
      return single(token::MINUS, 1);
    case u'.':
      if (next(1) == u'.')
        return single(next(2) == u'.' ? token::ELLIPSIS : token::DOTDOT, next(2) == u'.' ? 3 : 2);
      return single(token::DOT, 1);
    case u'|':
      if (next(1) == u'|') return single(token::DOUBLEBAR, 2);
      return single(token::BAR, 1);
    case u'!':
      return single(token::CUT, 1);
    case u'$':
      return single(token::DOLLAR, 1);
    case u'(':
      return single(token::LPAR, 1);
    case u')':
      return single(token::RPAR, 1);
    case u'*':
      return single(token::MULOP, 1);
    case u'+':
      return single(token::PLUS, 1);
    case u',':
      return single(token::COMMA, 1);
    case u';':
      return single(token::SEMICOLON, 1);
    case u'[':
      return single(token::LBRACKET, 1);
    case u']':
      return single(token::RBRACKET, 1);
    case u'^':
      return single(token::POWER, 1);
    case u'{':
      return single(token::LBRACE, 1);
    case u'}':
      return single(token::RBRACE, 1);
    case u'\\':
      return single(token::BACKSLASH, 1);
    default:
      if (isDigit(c)) {
        t = scanNumber(t.line, t.column);
        return;
      }
      if (isUpper(c) || isLower(c)) {
        t.kind = isUpper(c) ? token::UPPERNAME : rawName;
        scanName(t);
        break;
      }
      messages_.cNotExpectedCharacter(pointCursor(t.line, t.column), c);
      ++pos_;
      pos_ += scanNameRest(pos_);
      continue;
    }
    // Names: too long a name is reported and cut.
    if (t.length > maxNameLength) {
      messages_.cSyntaxError(pointCursor(t.line, t.column));
      t.length = maxNameLength;
      t.form = NameForm::unknown; // its hash covered the whole name
    }
    return;
  }
}

void ParseSession::scan(RawToken& t) {
  scanInline(t);
}

// Skips a block comment whose "/*" starts at (line, column); comments nest.
void ParseSession::scanBlockComment(std::uint32_t line, std::uint32_t column) {
  int depth = 1;
  while (depth > 0) {
    if (pos_ >= end_) {
      messages_.cNotTerminatedComment(rangeCursor(line, column, line_, columnOf(pos_)));
      return;
    }
    char16_t c = *pos_;
    char16_t n = pos_ + 1 < end_ ? pos_[1] : u'\0';
    if (c == u'/' && n == u'*') {
      ++depth;
      pos_ += 2;
    } else if (c == u'*' && n == u'/') {
      --depth;
      pos_ += 2;
    } else if (c == u'\n') {
      ++pos_;
      newLine(pos_);
    } else if (c == u'%') {
      while (pos_ < end_ && *pos_ != u'\n') ++pos_;
    } else if (c == u'\'' && n == u'%' && pos_ + 2 < end_ && pos_[2] == u'\'') {
      pos_ += 3;
    } else if (c == u'"') {
      char16_t* p = pos_ + 1;
      while (p < end_ && *p != u'"' && *p != u'\n')
        p += (*p == u'\\' && p + 1 < end_ && p[1] != u'\n') ? 2 : 1;
      pos_ = (p < end_ && *p == u'"') ? p + 1 : pos_ + 1;
    } else if (c == u'@' && n == u'"') {
      char16_t* p = pos_ + 2;
      std::uint32_t lines = 0;
      const char16_t* lastLineStart = nullptr;
      for (; p < end_; ++p) {
        if (*p == u'"') {
          if (p + 1 < end_ && p[1] == u'"') {
            ++p;
            continue;
          }
          break;
        }
        if (*p == u'\n') {
          ++lines;
          lastLineStart = p + 1;
        }
      }
      if (p < end_) {
        pos_ = p + 1;
        for (std::uint32_t i = 0; i < lines; ++i) ++line_;
        if (lastLineStart) lineStart_ = lastLineStart;
      } else {
        pos_ += 2;
      }
    } else {
      ++pos_; // a NUL inside the text is skipped here as any other character
    }
  }
}

RawToken ParseSession::scanNumber(std::uint32_t line, std::uint32_t column) {
  RawToken t{};
  t.line = line;
  t.column = column;
  t.text = pos_;
  t.kind = token::INTLIT;
  char16_t* p = pos_;
  char16_t prefix = p + 1 < end_ ? static_cast<char16_t>(p[1] | 0x20) : u'\0';
  if (*p == u'0' && (prefix == u'x' || prefix == u'o')) {
    char16_t* d = p + 2;
    char16_t* q = d;
    if (prefix == u'x')
      while (q < end_ && isHexDigit(*q)) ++q;
    else
      while (q < end_ && *q >= u'0' && *q <= u'7') ++q;
    if (q == d) {
      messages_.cInvalidIntegralLiteral(rangeCursor(line, column, line, column + 2));
      t.length = 1;
      pos_ = d + scanNameRest(d);
      return t;
    }
    t.length = static_cast<std::size_t>(q - p);
    pos_ = q;
    return t;
  }
  while (p < end_ && isDigit(*p)) ++p;
  if (p + 1 < end_ && *p == u'.' && isDigit(p[1])) {
    t.kind = token::REALLIT;
    ++p;
    while (p < end_ && isDigit(*p)) ++p;
  }
  if (p < end_ && (*p == u'e' || *p == u'E')) {
    char16_t* beforeE = p;
    char16_t* q = p + 1;
    if (q < end_ && (*q == u'+' || *q == u'-')) ++q;
    if (q < end_ && isDigit(*q)) {
      while (q < end_ && isDigit(*q)) ++q;
      t.kind = token::REALLIT;
      p = q;
    } else {
      messages_.cInvalidFloatingPointLiteral(rangeCursor(line, column, line, columnOf(q)));
      t.kind = token::REALLIT;
      t.length = static_cast<std::size_t>(beforeE - t.text);
      pos_ = q;
      return t;
    }
  }
  t.length = static_cast<std::size_t>(p - t.text);
  pos_ = p;
  return t;
}

// An ordinary string or character literal, decoded over its own text.
RawToken ParseSession::scanQuoted(std::uint32_t line, std::uint32_t column) {
  RawToken t{};
  t.line = line;
  t.column = column;
  char16_t quote = *pos_;
  bool isChar = quote == u'\'';
  t.kind = isChar ? token::CHARLIT : token::STRINGLIT;
  char16_t* out = pos_;
  t.text = out;
  ++pos_;
  for (;;) {
    if (pos_ >= end_ || *pos_ == u'\n' || *pos_ == u'\0') {
      messages_.cNotTerminatedLiteral(rangeCursor(line, column, line_, columnOf(pos_)));
      break;
    }
    char16_t c = *pos_;
    if (c == quote) {
      ++pos_;
      break;
    }
    if (c != u'\\') {
      *out++ = c;
      ++pos_;
      continue;
    }
    // escape
    const char16_t* backslash = pos_;
    char16_t e = pos_ + 1 < end_ ? pos_[1] : u'\0';
    char16_t decoded = 0;
    bool valid = true;
    std::size_t used = 2;
    switch (e) {
    case u'n':
      decoded = u'\n';
      break;
    case u'r':
      decoded = u'\r';
      break;
    case u't':
      decoded = u'\t';
      break;
    case u'\\':
      decoded = u'\\';
      break;
    case u'"':
      decoded = u'"';
      break;
    case u'\'':
      decoded = u'\'';
      break;
    case u'u': {
      bool four = true;
      for (int i = 0; i < 4 && four; ++i) four = pos_ + 2 + i < end_ && isHexDigit(pos_[2 + i]);
      if (four) {
        for (int i = 0; i < 4; ++i) decoded = static_cast<char16_t>(decoded * 16 + hexValue(pos_[2 + i]));
        used = 6;
        if (decoded == 0 && !isChar) valid = false;
      } else {
        valid = false;
      }
      break;
    }
    case u'\n':
    case u'\0':
      valid = false;
      used = 1; // the line end (or the end) stays in place
      break;
    default:
      valid = false;
      break;
    }
    if (pos_ + used > end_) used = static_cast<std::size_t>(end_ - pos_);
    pos_ += used;
    if (!valid) {
      messages_.cInvalidEscapeSequence(rangeCursor(line_, columnOf(backslash), line_, columnOf(pos_)));
      decoded = u'?';
    }
    *out++ = decoded;
  }
  t.length = static_cast<std::size_t>(out - t.text);
  if (isChar && t.length != 1) {
    messages_.cInvalidCharacterLiteral(rangeCursor(
        line, column, line, column + static_cast<std::uint32_t>(std::min<std::size_t>(t.length, 0xFFFF))));
    if (t.length == 0) {
      // An empty character literal stands for the character 0; its text has room for it.
      *out = u'\0';
    }
    t.length = 1;
  }
  return t;
}

// A verbatim string: "@" and a double quote, doubled quotes for a quote, no escapes.
RawToken ParseSession::scanVerbatim(std::uint32_t line, std::uint32_t column) {
  RawToken t{};
  t.line = line;
  t.column = column;
  t.kind = token::STRINGLIT;
  pos_ += 2;
  char16_t* out = pos_;
  t.text = out;
  for (;;) {
    if (pos_ >= end_ || *pos_ == u'\0') {
      messages_.cNotTerminatedLiteral(rangeCursor(line, column, line_, columnOf(pos_)));
      break;
    }
    char16_t c = *pos_;
    if (c == u'"') {
      if (pos_ + 1 < end_ && pos_[1] == u'"') {
        *out++ = u'"';
        pos_ += 2;
        continue;
      }
      ++pos_;
      break;
    }
    *out++ = c;
    ++pos_;
    if (c == u'\n') newLine(pos_);
  }
  t.length = static_cast<std::size_t>(out - t.text);
  return t;
}

RawToken ParseSession::scanDirective(std::uint32_t line, std::uint32_t column) {
  RawToken t{};
  t.line = line;
  t.column = column;
  t.text = pos_;
  const char16_t* word = pos_ + 1;
  const char16_t* p = word;
  if (p < end_ && isLower(*p)) {
    while (p < end_ && (isLower(*p) || isUpper(*p))) ++p;
  }
  int directive = directiveToken(std::u16string_view(word, static_cast<std::size_t>(p - word)));
  if (directive != 0) {
    t.kind = directive;
    t.length = static_cast<std::size_t>(p - pos_);
    pos_ = const_cast<char16_t*>(p);
    return t;
  }
  messages_.cTokenExpected(rangeCursor(line, column + 1, line, columnOf(p)), u"preprocessor directive");
  ++pos_;
  // Inside a recovery that is already skipping, the "#" is just one more skipped token.
  if (!resyncing_) resync(true);
  t.kind = rawSkip;
  return t;
}

// `hash` is a quick hash of the text (a collision costs only a look-up in the symbol table).
inline Symbol ParseSession::internRecent(const char16_t* text, std::size_t length, std::uint32_t hash,
                                         const Keyword** keyword) {
  RecentSymbol& recent = recentSlot(hash);
  if (!(recent.symbol && recent.length == length && sameUnits(recent.symbol, text, length))) {
    Symbol s = cvx::runtime::InsertSymbolWithLength(text, length);
    recent = RecentSymbol{s, length, findKeyword(s)};
  }
  if (keyword) *keyword = recent.keyword;
  return recent.symbol;
}

Symbol ParseSession::internLowerCased(const char16_t* text, std::size_t length, const Keyword** keyword) {
  // accelerate the ASCII case: already lower case needs no copy
  std::uint32_t hash = hashSeed;
  bool lower = true;
  for (std::size_t i = 0; i < length && lower; ++i) {
    lower = text[i] < 128 && !(text[i] >= u'A' && text[i] <= u'Z');
    hash = hashStep(hash, text[i]);
  }
  if (lower) return internRecent(text, length, hash, keyword);
  scratch_.assign(text, length);
  hash = hashSeed;
  for (char16_t& c : scratch_) {
    c = cvx::platform::charLower(c);
    hash = hashStep(hash, c);
  }
  return internRecent(scratch_.data(), scratch_.size(), hash, keyword);
}

inline Symbol ParseSession::internName(const RawToken& name, const Keyword** keyword) {
  switch (name.form) {
  case NameForm::lowerAscii:
    return internRecent(name.text, name.length, name.lowerHash, keyword);
  case NameForm::mixedAscii: {
    // A hit is compared with the written text folded, without a copy.
    const RecentSymbol& recent = recentSlot(name.lowerHash);
    if (recent.symbol && recent.length == name.length) {
      std::size_t i = 0;
      while (i < name.length && recent.symbol[i] == foldAscii(name.text[i])) ++i;
      if (i == name.length) {
        if (keyword) *keyword = recent.keyword;
        return recent.symbol;
      }
    }
    scratch_.assign(name.text, name.length);
    for (char16_t& c : scratch_) c = foldAscii(c);
    return internRecent(scratch_.data(), scratch_.size(), name.lowerHash, keyword);
  }
  case NameForm::unknown:
    break;
  }
  return internLowerCased(name.text, name.length, keyword);
}

inline void ParseSession::makeRecord(const RawToken& raw, int code, std::size_t extraColumns) {
  TokenRecord* r = newRecord();
  r->kind = code;
  r->symbolLength = 0;
  r->symbol = nullptr;
  r->text = std::u16string_view(raw.text, raw.length);
  // What pack does for both ends, with the line clamped once (the sum cannot wrap: the column
  // is below 2^31 and a text's length far below 2^63).
  const std::uint32_t lineBits = std::min(raw.line, cvx::runtime::maxPackedLine) << 12;
  const std::size_t endColumn = std::size_t{raw.column} + raw.length + extraColumns;
  r->start = lineBits | std::min(raw.column, cvx::runtime::maxPackedColumn);
  r->end =
      lineBits | static_cast<std::uint32_t>(std::min<std::size_t>(endColumn, cvx::runtime::maxPackedColumn));
  lookaheadPosition_ = spanOf(*r);
  currentToken_ = r;
}

void ParseSession::joinStrings(RawToken& first) {
  char16_t* out = const_cast<char16_t*>(first.text) + first.length;
  for (;;) {
    RawToken t;
    readRaw(t);
    if (t.kind != token::STRINGLIT) {
      pushBackRaw(t);
      break;
    }
    std::memmove(out, t.text, t.length * sizeof(char16_t));
    out += t.length;
  }
  std::size_t total = static_cast<std::size_t>(out - first.text);
  // The record's position keeps the first literal's length; its content is the joined text.
  currentToken_->symbol = first.text;
  currentToken_->symbolLength = static_cast<std::uint32_t>(total);
  currentToken_->text = std::u16string_view(first.text, total);
}

int ParseSession::nextToken() {
  if (pushedBackToken_) {
    currentToken_ = pushedBackToken_;
    lookaheadPosition_ = spanOf(*currentToken_);
    pushedBackToken_ = nullptr;
    pushBackFlag_ = false;
    return pushedBackCode_;
  }
  RawToken raw;
  if (queueEmpty())
    scanInline(raw);
  else
    raw = popQueue();
  // One record for every kind (a string's position covers its quotes); a name's kind is set
  // below, once its keyword is known.
  makeRecord(raw, raw.kind, raw.kind == token::STRINGLIT ? 2 : 0);
  TokenRecord& record = *currentToken_;
  switch (raw.kind) {
  case token::END_OF_TEXT:
    if (!linesCounted_) {
      // Each text's lines count once, however often recovery reads the end again.
      addTotalLines(line_);
      linesCounted_ = true;
    }
    return token::END_OF_TEXT;
  case rawName: {
    const Keyword* keyword = nullptr;
    Symbol s = internName(raw, &keyword);
    int code = keywordToken(keyword, keywordContext_);
    if (code == 0) code = token::LOWERNAME;
    record.kind = code;
    record.symbol = s;
    record.symbolLength = static_cast<std::uint32_t>(raw.length); // lower-casing keeps it
    // A name written in lower case reads as its symbol's text, the same units: a builder that
    // keeps the text shares the symbol's at once instead of comparing the two.
    if (raw.form == NameForm::lowerAscii) record.text = std::u16string_view(s, raw.length);
    return code;
  }
  case token::UPPERNAME:
  case token::GLOBALTYPEVAR:
    record.symbol = internName(raw);
    record.symbolLength = static_cast<std::uint32_t>(raw.length); // lower-casing keeps it
    return raw.kind;
  case token::INTLIT:
  case token::REALLIT: {
    char16_t* p = const_cast<char16_t*>(raw.text);
    for (std::size_t i = 0; i < raw.length; ++i)
      if (p[i] >= u'A' && p[i] <= u'Z') p[i] = static_cast<char16_t>(p[i] + 32);
    record.symbol = raw.text;
    record.symbolLength = static_cast<std::uint32_t>(raw.length);
    return raw.kind;
  }
  case token::CHARLIT:
    record.symbol = raw.text;
    record.symbolLength = static_cast<std::uint32_t>(raw.length);
    return raw.kind;
  case token::STRINGLIT:
    joinStrings(raw);
    return raw.kind;
  case token::LBRACE:
  case token::RBRACE:
    return raw.kind;
  default: {
    std::u16string_view symbolText(raw.text, raw.length);
    // Only a directive's text starts with "#".
    if (raw.length != 0 && raw.text[0] == u'#' && isDirectiveToken(raw.kind)) symbolText.remove_prefix(1);
    Symbol s;
    if (symbolText.size() == 1 && symbolText[0] < asciiSymbolCount) {
      // Most punctuation is one ASCII character: its symbol is interned once per parse.
      Symbol& known = asciiSymbols_[symbolText[0]];
      if (!known) known = internLowerCased(symbolText.data(), 1);
      s = known;
    } else {
      // Longer punctuation (":-", "||", a directive's word): the symbol met last for the token's
      // kind, when the text is the same; a kind may have more than one spelling.
      KnownSpelling& known = knownSpellings_[static_cast<unsigned>(raw.kind) % knownSpellingSlots];
      if (known.symbol && known.kind == raw.kind && known.length == symbolText.size() &&
          sameUnits(known.symbol, symbolText.data(), symbolText.size())) {
        s = known.symbol;
      } else {
        s = internLowerCased(symbolText.data(), symbolText.size());
        known = KnownSpelling{raw.kind, s, symbolText.size()};
      }
    }
    record.symbol = s;
    record.symbolLength = static_cast<std::uint32_t>(symbolText.size());
    return raw.kind;
  }
  }
}

} // namespace cvx::cgen::parser
