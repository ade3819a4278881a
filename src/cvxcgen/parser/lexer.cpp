// The lexer: a scanner that reads raw tokens from the UTF-16 text (skipping white space, line ends
// and comments while it counts lines, decoding literals in place, recognising directives), and a
// token reader that turns them into the grammar's tokens (keywords by context, joined string
// literals, token records with positions). Lexical errors go to the message object; scanning goes on.
#include "cvxcgen/parser/tokenReader.h"

#include <algorithm>
#include <cstring>

namespace cvx::cgen::parser {

using namespace lexical;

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

std::size_t ParseSession::scanNameRest(const char16_t* from) {
  const char16_t* p = from;
  while (isNameChar(*p)) ++p; // the NUL at the end is no name character
  return static_cast<std::size_t>(p - from);
}

RawToken ParseSession::popQueue() {
  RawToken t = queue_[queueHead_++];
  if (queueHead_ == queue_.size()) {
    queue_.clear();
    readAside_ = pushedBackToken_ != nullptr;
    queueHead_ = 0;
  }
  return t;
}

void ParseSession::scan(RawToken& t) {
  scanInline(t);
}

void ParseSession::makeRecord(const RawToken& raw, int code, std::size_t extraColumns) {
  TokenRecord* r = newRecord();
  r->kind = code;
  r->symbolLength = 0;
  r->symbol = nullptr;
  r->text = std::u16string_view(raw.text, raw.length);
  setPositions(*r, raw.line, raw.column, std::size_t{raw.column} + raw.length + extraColumns);
  currentToken_ = r;
}

int ParseSession::nextToken() {
  if (pushedBackToken_) {
    currentToken_ = pushedBackToken_;
    pushedBackToken_ = nullptr;
    readAside_ = !queueEmpty();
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
    record.symbol = punctuationSymbol(raw.kind, symbolText.data(), symbolText.size());
    record.symbolLength = static_cast<std::uint32_t>(symbolText.size());
    return raw.kind;
  }
  }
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
        lineBits_ = packedLineBits(line_);
        if (lastLineStart) startLineAt(lastLineStart);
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

} // namespace cvx::cgen::parser
