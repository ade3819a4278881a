// The token reader's path for every token: the scanner's loop over white space, line ends, names
// and punctuation, the interning of names and the token records. readCommonToken is inline in the
// driver's reader (readNext), one call per token for every state of the automaton that reads, and
// in lexNext; it goes on to readToken (inline in readAnyNext) and readName (in readNameNext) for
// the tokens it does not read itself. The scanner's loop for every kind of token (scanInline) is
// inline in the lexer's general reader (nextToken), which takes the rarer tokens (literals,
// comments, directives, recovery). Only the lexer and the driver include this header.
#pragma once

#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/keywordTable.h"
#include "cvxcgen/parser/parseSession.h"
#include "platform/charClass.h"
#include "runtimeCore/symbolTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace cvx::cgen::parser {

// Character classes, the names' hash and comparisons of the scanner.
namespace lexical {

inline constexpr std::size_t maxNameLength = 4096;

inline bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0;
}
inline bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
inline bool isHexDigit(char16_t c) {
  return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline int hexValue(char16_t c) {
  return isDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
}

inline bool isLower(char16_t c) {
  // accelerate the ASCII case
  if (c < 127) return c >= u'a' && c <= u'z';
  return cvx::platform::isCharLower(c);
}
inline bool isUpper(char16_t c) {
  if (c < 127) return c >= u'A' && c <= u'Z';
  return cvx::platform::isCharUpper(c);
}
// Letters, digits and "_" among the ASCII characters, one flag each.
inline constexpr auto asciiNameChars = [] {
  std::array<bool, 128> flags{};
  for (int c = 0; c < 128; ++c)
    flags[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return flags;
}();

// For every code unit: an ASCII name character lower-cased (above 0), 0 for any other ASCII
// unit (which ends a name), -1 for a unit from 127 up (which may go on with letters beyond ASCII).
// One entry per unit, so that the scan of a name tests a unit once rather than its range and then
// its entry, and tells after the loop how the name ended without keeping the unit; only the first
// 128 bytes are read while names stay ASCII.
inline constexpr auto nameUnitFold = [] {
  std::array<std::int8_t, 0x10000> fold{};
  for (int c = 0; c < 0x10000; ++c)
    if (c >= 127)
      fold[c] = -1;
    else if (asciiNameChars[c])
      fold[c] = static_cast<std::int8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return fold;
}();

inline bool isNameChar(char16_t c) {
  if (c < 127) return asciiNameChars[c];
  return cvx::platform::isCharAlphaNumeric(c);
}

// The hash of a lower-case text that picks its slot among the recently interned symbols: the
// symbol table's own, which takes it from the lexer when the text is a new symbol.
inline constexpr std::uint32_t hashSeed = cvx::runtime::symbolHashSeed;
inline std::uint32_t hashStep(std::uint32_t hash, char16_t c) {
  return cvx::runtime::symbolHashStep(hash, c);
}

inline char16_t foldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether n units at a and b are equal: four units at a time, the last four (which may overlap
// the ones before) at once, so that no unit is compared alone; under four units, two at a time
// in the same way. Names are short, and a call of the library's comparison (or of this one)
// costs more than such a name's units. One index into both texts rather than two pointers moved
// along: fewer values in registers.
template <class Word> [[gnu::always_inline]] inline bool sameWord(const char16_t* a, const char16_t* b) {
  Word x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}
[[gnu::always_inline]] inline bool sameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
  if (n >= 4) {
    for (std::size_t i = 0; i + 4 < n; i += 4)
      if (!sameWord<std::uint64_t>(a + i, b + i)) return false;
    return sameWord<std::uint64_t>(a + (n - 4), b + (n - 4));
  }
  if (n >= 2) return sameWord<std::uint32_t>(a, b) && sameWord<std::uint32_t>(a + (n - 2), b + (n - 2));
  return n == 0 || a[0] == b[0];
}

} // namespace lexical

inline std::uint32_t ParseSession::columnOf(const char16_t* p) const {
  const std::uintptr_t column = (reinterpret_cast<std::uintptr_t>(p) - columnOrigin_) / sizeof(char16_t);
  return static_cast<std::uint32_t>(std::min<std::uintptr_t>(column, 0x7FFFFFFF));
}

inline void ParseSession::newLine(const char16_t* after) {
  ++line_;
  lineBits_ = packedLineBits(line_);
  startLineAt(after);
}

// Inline in the scanner: called for every name.
inline void ParseSession::scanName(RawToken& t) {
  char16_t* p = pos_;
  if (*p < 127) {
    // accelerate the ASCII case: the hash of the lower-case form is taken on the way
    std::uint32_t hash = lexical::hashSeed;
    char16_t capitals = 0; // not 0 once a character differs from its lower-case form
    char16_t c = *p;
    int folded = lexical::nameUnitFold[c];
    do {
      capitals |= static_cast<char16_t>(c ^ folded);
      hash = lexical::hashStep(hash, static_cast<char16_t>(folded));
      ++p;
    } while ((folded = lexical::nameUnitFold[c = *p]) > 0); // it folds the end's NUL to 0
    if (c < 127 || !lexical::isNameChar(c)) {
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

// The text ends in a NUL (its caller's contract): the loops that stop at a character which is not
// a NUL need no test of the end, and a character after one that is not the end's NUL is there.
inline void ParseSession::scanInline(RawToken& t) {
  for (;;) {
    while (lexical::isSpace(*pos_)) ++pos_;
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
      if (lexical::isUpper(next(1))) {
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
      if (lexical::isNameChar(next(1))) {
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
      if (lexical::isDigit(c)) {
        t = scanNumber(t.line, t.column);
        return;
      }
      if (lexical::isUpper(c) || lexical::isLower(c)) {
        t.kind = lexical::isUpper(c) ? token::UPPERNAME : rawName;
        scanName(t);
        break;
      }
      messages_.cNotExpectedCharacter(pointCursor(t.line, t.column), c);
      ++pos_;
      pos_ += scanNameRest(pos_);
      continue;
    }
    // Names: too long a name is reported and cut.
    if (t.length > lexical::maxNameLength) {
      messages_.cSyntaxError(pointCursor(t.line, t.column));
      t.length = lexical::maxNameLength;
      t.form = NameForm::unknown; // its hash covered the whole name
    }
    return;
  }
}

// `hash` is the text's symbol hash (a collision among the recent symbols costs only a look-up in
// the symbol table).
template <bool missed>
inline Symbol ParseSession::internRecent(const char16_t* text, std::size_t length, std::uint32_t hash,
                                         const Keyword** keyword) {
  const RecentSymbol* recent = missed ? nullptr : findRecent(hash, length, [&](Symbol symbol) {
    return lexical::sameUnits(symbol, text, length);
  });
  if (!recent) {
    // A name new to the run may be taken back with its file (the driver's mark).
    Symbol s = cvx::runtime::InsertReleasableSymbol(text, length, hash);
    recent = &rememberRecent(hash, RecentSymbol{s, length, findKeyword(s, hash)});
  }
  if (keyword) *keyword = recent->keyword;
  return recent->symbol;
}

template <bool missed> inline Symbol ParseSession::internName(const RawToken& name, const Keyword** keyword) {
  switch (name.form) {
  case NameForm::lowerAscii:
    return internRecent<missed>(name.text, name.length, name.lowerHash, keyword);
  case NameForm::mixedAscii: {
    // A hit is compared with the written text folded, without a copy.
    if constexpr (!missed) {
      const RecentSymbol* recent = findRecent(name.lowerHash, name.length, [&](Symbol symbol) {
        std::size_t i = 0;
        while (i < name.length && symbol[i] == lexical::foldAscii(name.text[i])) ++i;
        return i == name.length;
      });
      if (recent) {
        if (keyword) *keyword = recent->keyword;
        return recent->symbol;
      }
    }
    scratch_.assign(name.text, name.length);
    for (char16_t& c : scratch_) c = lexical::foldAscii(c);
    // The folded text is no recent symbol either: it was looked for above (or is known missing).
    return internRecent<true>(scratch_.data(), scratch_.size(), name.lowerHash, keyword);
  }
  case NameForm::unknown:
    break;
  }
  return internLowerCased(name.text, name.length, keyword);
}

inline void ParseSession::setPositions(TokenRecord& r, std::uint32_t line, std::uint32_t column,
                                       std::size_t endColumn) {
  // What pack does for both ends, with the line clamped once (the end column cannot have wrapped:
  // a column is below 2^31 and a text's length far below 2^63). A token within the packed range
  // (the end column is the larger) needs no clamp.
  if (line <= cvx::runtime::maxPackedLine && endColumn <= cvx::runtime::maxPackedColumn) {
    const std::uint32_t lineBits = line << 12;
    r.start = lineBits | column;
    r.end = lineBits | static_cast<std::uint32_t>(endColumn);
  } else {
    const std::uint32_t lineBits = std::min(line, cvx::runtime::maxPackedLine) << 12;
    r.start = lineBits | std::min(column, cvx::runtime::maxPackedColumn);
    r.end = lineBits |
            static_cast<std::uint32_t>(std::min<std::size_t>(endColumn, cvx::runtime::maxPackedColumn));
  }
}

inline Symbol ParseSession::punctuationSymbol(int kind, const char16_t* text, std::size_t length) {
  if (length == 1 && text[0] < asciiSymbolCount) {
    // Most punctuation is one ASCII character: its symbol is interned once per parse.
    Symbol& known = asciiSymbols_[text[0]];
    if (!known) known = internLowerCased(text, 1);
    return known;
  }
  // Longer punctuation (":-", "||", a directive's word): the symbol met last for the token's kind,
  // when the text is the same; a kind may have more than one spelling.
  KnownSpelling& known = knownSpellings_[static_cast<unsigned>(kind) % knownSpellingSlots];
  if (known.symbol && known.kind == kind && known.length == length &&
      lexical::sameUnits(known.symbol, text, length))
    return known.symbol;
  const Symbol s = internLowerCased(text, length);
  known = KnownSpelling{kind, s, length};
  return s;
}

template <class ColumnOf>
inline int ParseSession::acceptTokenAt(TokenRecord* r, int kind, const char16_t* text, std::size_t length,
                                       ColumnOf terminalColumnOf) {
  setPositionsAt(*r, text, length);
  pos_ = const_cast<char16_t*>(text + length);
  currentToken_ = r;
  lookahead_ = kind;
  return terminalColumnOf(kind);
}

inline void ParseSession::setPositionsAt(TokenRecord& r, const char16_t* text, std::size_t length) const {
  // The column unclamped: one test tells both that it needs no clamp to 32 bits (columnOf) and
  // that the token's end lies within the packed range.
  const std::uintptr_t column = (reinterpret_cast<std::uintptr_t>(text) - columnOrigin_) / sizeof(char16_t);
  if (column + length <= cvx::runtime::maxPackedColumn) [[likely]] {
    r.start = lineBits_ | static_cast<std::uint32_t>(column);
    r.end = lineBits_ | static_cast<std::uint32_t>(column + length);
    return;
  }
  const std::uint32_t clamped = columnOf(text);
  setPositionsOnLine(r, clamped, std::size_t{clamped} + length);
}

template <class ColumnOf>
inline int ParseSession::acceptTokenOnLine(TokenRecord* r, int kind, std::uint32_t column, std::size_t length,
                                           const char16_t* end, ColumnOf terminalColumnOf) {
  setPositionsOnLine(*r, column, std::size_t{column} + length);
  pos_ = const_cast<char16_t*>(end);
  currentToken_ = r;
  lookahead_ = kind;
  return terminalColumnOf(kind);
}

inline void ParseSession::setPositionsOnLine(TokenRecord& r, std::uint32_t column,
                                             std::size_t endColumn) const {
  // As setPositions, with the line's bits taken once per line.
  if (endColumn <= cvx::runtime::maxPackedColumn) {
    r.start = lineBits_ | column;
    r.end = lineBits_ | static_cast<std::uint32_t>(endColumn);
  } else {
    r.start = lineBits_ | std::min(column, cvx::runtime::maxPackedColumn);
    r.end = lineBits_ |
            static_cast<std::uint32_t>(std::min<std::size_t>(endColumn, cvx::runtime::maxPackedColumn));
  }
}

template <int kind, std::size_t length, char16_t first, class ColumnOf>
inline int ParseSession::readPunctuation(std::uint32_t column, ColumnOf terminalColumnOf) {
  const char16_t* const text = pos_;
  TokenRecord* r = newRecord();
  r->kind = kind;
  r->text = std::u16string_view(text, length);
  if constexpr (kind == token::LBRACE || kind == token::RBRACE) {
    // Braces carry no symbol.
    r->symbol = nullptr;
    r->symbolLength = 0;
  } else if constexpr (length == 1) {
    // The character is the case's own: its symbol's slot is known here.
    static_assert(first != 0 && first < asciiSymbolCount);
    Symbol& known = asciiSymbols_[first];
    if (!known) known = internLowerCased(text, 1);
    r->symbol = known;
    r->symbolLength = 1;
  } else {
    r->symbol = punctuationSymbol(kind, text, length);
    r->symbolLength = static_cast<std::uint32_t>(length);
  }
  return acceptTokenOnLine(r, kind, column, length, text + length, terminalColumnOf);
}

template <class ColumnOf>
inline int ParseSession::readNumber(std::uint32_t column, ColumnOf terminalColumnOf) {
  const RawToken t = scanNumber(line_, column);
  TokenRecord* r = newRecord();
  r->kind = t.kind;
  r->text = std::u16string_view(t.text, t.length);
  setPositionsOnLine(*r, t.column, std::size_t{t.column} + t.length);
  // A number's symbol is its text lower-cased in place (hexadecimal digits, exponents).
  char16_t* p = const_cast<char16_t*>(t.text);
  for (std::size_t i = 0; i < t.length; ++i)
    if (p[i] >= u'A' && p[i] <= u'Z') p[i] = static_cast<char16_t>(p[i] + 32);
  r->symbol = t.text;
  r->symbolLength = static_cast<std::uint32_t>(t.length);
  currentToken_ = r;
  lookahead_ = t.kind;
  return terminalColumnOf(t.kind);
}

// `kind` is rawName or UPPERNAME; the name's first character is at pos_.
template <class ColumnOf>
inline int ParseSession::readName(int kind, std::uint32_t column, ColumnOf terminalColumnOf) {
  RawToken t;
  t.kind = kind;
  t.text = pos_;
  t.line = line_;
  t.column = column;
  t.lowerHash = 0;
  scanName(t);
  return finishName(t, terminalColumnOf);
}

template <bool missed, class ColumnOf>
inline int ParseSession::finishName(RawToken& t, ColumnOf terminalColumnOf) {
  const int kind = t.kind;
  // Too long a name is reported and cut.
  if (t.length > lexical::maxNameLength) {
    messages_.cSyntaxError(pointCursor(t.line, t.column));
    t.length = lexical::maxNameLength;
    t.form = NameForm::unknown; // its hash covered the whole name
  }
  TokenRecord* r = newRecord();
  r->text = std::u16string_view(t.text, t.length);
  r->symbolLength = static_cast<std::uint32_t>(t.length); // lower-casing keeps it
  setPositionsOnLine(*r, t.column, std::size_t{t.column} + t.length);
  currentToken_ = r;
  if (kind == rawName) {
    const Keyword* keyword = nullptr;
    const Symbol s = internName<missed>(t, &keyword);
    int code = keywordToken(keyword, keywordContext_);
    if (code == 0) code = token::LOWERNAME;
    r->kind = code;
    r->symbol = s;
    // A name written in lower case reads as its symbol's text, the same units: a builder that
    // keeps the text shares the symbol's at once instead of comparing the two.
    if (t.form == NameForm::lowerAscii) r->text = std::u16string_view(s, t.length);
    lookahead_ = code;
    return terminalColumnOf(code);
  }
  r->kind = token::UPPERNAME;
  r->symbol = internName<missed>(t);
  lookahead_ = token::UPPERNAME;
  return terminalColumnOf(token::UPPERNAME);
}

template <class ColumnOf> inline int ParseSession::readOtherToken(ColumnOf terminalColumnOf) {
  int code = nextToken();
  // Tokens left aside (pushed back, or scanned ahead and queued) are read by readToken next.
  if (readAside_) parkReadingPoint();
  if (code < 0) code = 0;
  lookahead_ = code;
  return terminalColumnOf(code);
}

// The text ends in a NUL (see scanInline): a character after one that is not a NUL is there.
template <class ColumnOf> inline int ParseSession::readToken(ColumnOf terminalColumnOf) {
  takeBackReadingPoint();
  if (readAside_) return readOtherToken(terminalColumnOf);
  for (;;) {
    // accelerate the common case: blanks are one test each, the other white space is a case below
    while (*pos_ == u' ') ++pos_;
    const std::uint32_t column = columnOf(pos_);
    const char16_t c = *pos_;
    // The character after c, where c is not a NUL.
    auto next = [&] { return pos_[1]; };
    switch (c) {
    case u'\t':
    case char16_t{0xA0}:
      ++pos_;
      continue;
    case u'\n':
      ++pos_;
      newLine(pos_);
      continue;
    case u'\r':
      pos_ += next() == u'\n' ? 2 : 1;
      newLine(pos_);
      continue;
    case u'%':
      while (*pos_ != u'\n' && *pos_ != u'\0') ++pos_;
      continue;
    case u'/':
      if (next() == u'*') break; // a block comment
      return readPunctuation<token::MULOP, 1, u'/'>(column, terminalColumnOf);
    case u'_':
      if (lexical::isNameChar(next())) return readName(token::UPPERNAME, column, terminalColumnOf);
      return readPunctuation<token::UNDERSCORE, 1, u'_'>(column, terminalColumnOf);
    case u':':
      if (next() == u'-') return readPunctuation<token::IF_SIGN, 2>(column, terminalColumnOf);
      if (next() == u':') return readPunctuation<token::DOUBLECOLON, 2>(column, terminalColumnOf);
      if (next() == u'=') return readPunctuation<token::ASSIGN, 2>(column, terminalColumnOf);
      return readPunctuation<token::COLON, 1, u':'>(column, terminalColumnOf);
    case u'<':
      if (next() == u'=' || next() == u'>') return readPunctuation<token::RELOP, 2>(column, terminalColumnOf);
      return readPunctuation<token::RELOP, 1, u'<'>(column, terminalColumnOf);
    case u'>':
      if (next() == u'=' || next() == u'<') return readPunctuation<token::RELOP, 2>(column, terminalColumnOf);
      return readPunctuation<token::RELOP, 1, u'>'>(column, terminalColumnOf);
    case u'=':
      if (next() == u'=') return readPunctuation<token::RELOP, 2>(column, terminalColumnOf);
      return readPunctuation<token::RELOP, 1, u'='>(column, terminalColumnOf);
    case u'-':
      if (next() == u'>') return readPunctuation<token::ARROW, 2>(column, terminalColumnOf);
      return readPunctuation<token::MINUS, 1, u'-'>(column, terminalColumnOf);
    case u'.':
      if (next() == u'.') {
        if (pos_[2] == u'.') return readPunctuation<token::ELLIPSIS, 3>(column, terminalColumnOf);
        return readPunctuation<token::DOTDOT, 2>(column, terminalColumnOf);
      }
      return readPunctuation<token::DOT, 1, u'.'>(column, terminalColumnOf);
    case u'|':
      if (next() == u'|') return readPunctuation<token::DOUBLEBAR, 2>(column, terminalColumnOf);
      return readPunctuation<token::BAR, 1, u'|'>(column, terminalColumnOf);
    case u'!':
      return readPunctuation<token::CUT, 1, u'!'>(column, terminalColumnOf);
    case u'$':
      return readPunctuation<token::DOLLAR, 1, u'$'>(column, terminalColumnOf);
    case u'(':
      return readPunctuation<token::LPAR, 1, u'('>(column, terminalColumnOf);
    case u')':
      return readPunctuation<token::RPAR, 1, u')'>(column, terminalColumnOf);
    case u'*':
      return readPunctuation<token::MULOP, 1, u'*'>(column, terminalColumnOf);
    case u'+':
      return readPunctuation<token::PLUS, 1, u'+'>(column, terminalColumnOf);
    case u',':
      return readPunctuation<token::COMMA, 1, u','>(column, terminalColumnOf);
    case u';':
      return readPunctuation<token::SEMICOLON, 1, u';'>(column, terminalColumnOf);
    case u'[':
      return readPunctuation<token::LBRACKET, 1, u'['>(column, terminalColumnOf);
    case u']':
      return readPunctuation<token::RBRACKET, 1, u']'>(column, terminalColumnOf);
    case u'^':
      return readPunctuation<token::POWER, 1, u'^'>(column, terminalColumnOf);
    case u'{':
      return readPunctuation<token::LBRACE, 1, u'{'>(column, terminalColumnOf);
    case u'}':
      return readPunctuation<token::RBRACE, 1, u'}'>(column, terminalColumnOf);
    case u'\\':
      return readPunctuation<token::BACKSLASH, 1, u'\\'>(column, terminalColumnOf);
    default:
      if (c >= u'a' && c <= u'z') return readName(rawName, column, terminalColumnOf);
      if (c >= u'0' && c <= u'9') return readNumber(column, terminalColumnOf);
      if (c >= u'A' && c <= u'Z') return readName(token::UPPERNAME, column, terminalColumnOf);
      break;
    }
    // Everything else (quoted literals, block comments, directives, other letters, stray
    // characters, the end) from here.
    return readOtherToken(terminalColumnOf);
  }
}

template <int kind, char16_t first, class ColumnOf>
inline int ParseSession::readOneCharacter(const char16_t* text, ColumnOf terminalColumnOf) {
  static_assert(first != 0 && first < asciiSymbolCount);
  constexpr bool carriesSymbol = kind != token::LBRACE && kind != token::RBRACE;
  // The other readers start at the reading point.
  auto readElsewhere = [&] {
    pos_ = const_cast<char16_t*>(text);
    return readAnyNext();
  };
  Symbol symbol = nullptr;
  if constexpr (carriesSymbol) {
    symbol = asciiSymbols_[first];
    if (!symbol) return readElsewhere(); // the character's first time: it is interned there
  }
  TokenRecord* r = records_.take();
  if (!r) return readElsewhere(); // a collection is due
  r->kind = kind;
  r->text = std::u16string_view(text, 1);
  r->symbol = symbol;
  r->symbolLength = carriesSymbol ? 1 : 0;
  return acceptTokenAt(r, kind, text, 1, terminalColumnOf);
}

template <class ColumnOf> inline int ParseSession::readDecimalInteger(ColumnOf terminalColumnOf) {
  const char16_t* const text = pos_;
  // After a 0, x or o makes a number of another base.
  if (text[0] == u'0' && ((text[1] | 0x20) == u'x' || (text[1] | 0x20) == u'o')) return readAnyNext();
  const char16_t* p = text + 1;
  while (lexical::isDigit(*p)) ++p;
  // A fraction or an exponent makes a real number.
  if ((*p == u'.' && lexical::isDigit(p[1])) || *p == u'e' || *p == u'E') return readAnyNext();
  TokenRecord* r = records_.take();
  if (!r) return readAnyNext(); // a collection is due
  const std::size_t length = static_cast<std::size_t>(p - text);
  r->kind = token::INTLIT;
  r->text = std::u16string_view(text, length);
  // As readNumber: the number's text is its symbol (digits alone need no lower-casing).
  r->symbol = text;
  r->symbolLength = static_cast<std::uint32_t>(length);
  return acceptTokenAt(r, token::INTLIT, text, length, terminalColumnOf);
}

template <int kind, class ColumnOf> inline int ParseSession::readKnownName(ColumnOf terminalColumnOf) {
  // The scan of scanName's ASCII case, without its test for capitals: the comparison with the
  // recent symbol tells the forms apart (a text equal to its lower-case symbol has no capitals).
  const char16_t* const text = pos_;
  const char16_t* p = text;
  std::uint32_t hash = lexical::hashSeed;
  // The first unit is an ASCII letter (readNameNext is called for no other), lower-cased by a bit.
  // Every value of `folded` then fits 16 bits: the hash takes it without narrowing it again.
  int folded = *p | 0x20;
  do {
    hash = lexical::hashStep(hash, static_cast<char16_t>(folded));
    ++p;
  } while ((folded = lexical::nameUnitFold[*p]) > 0);
  if (folded < 0) return readNameInFull<kind>(); // it may go on with letters beyond ASCII
  pos_ = const_cast<char16_t*>(p);
  // Kept aside rather than in a register for the paths that hand the name on.
  scannedHash_ = hash;
  const std::size_t length = static_cast<std::size_t>(p - text);
  // A name longer than maxNameLength needs no test here: no recent symbol is that long (the
  // recent symbols are names cut to that length, punctuation and directives' words), so it goes on
  // to readScannedName, which reports and cuts it.
  // A symbol met last under the same hash, of the same lower-case text: the first of its set here,
  // the second in readSecondRecentName.
  const RecentSymbol& recent = recentSlot(hash);
  const NameForm form = recentForm<kind>(recent, text, length);
  if (form == NameForm::lowerAscii)
    return takeKnownName<kind, NameForm::lowerAscii>(text, length, recent, terminalColumnOf);
  if (form == NameForm::mixedAscii)
    return takeKnownName<kind, NameForm::mixedAscii>(text, length, recent, terminalColumnOf);
  return readSecondRecentNext<kind>(length);
}

template <int kind, class ColumnOf>
inline int ParseSession::readSecondRecentName(std::size_t length, ColumnOf terminalColumnOf) {
  const char16_t* const text = pos_ - length;
  RecentSymbol* const first = &recentSlot(scannedHash_);
  const NameForm form = recentForm<kind>(first[1], text, length);
  // Neither slot of its set holds it.
  if (form == NameForm::unknown) return readScannedName<kind, true>(length);
  // The second slot's symbol becomes the first of its set.
  std::swap(first[0], first[1]);
  if (form == NameForm::lowerAscii)
    return takeKnownName<kind, NameForm::lowerAscii>(text, length, *first, terminalColumnOf);
  return takeKnownName<kind, NameForm::mixedAscii>(text, length, *first, terminalColumnOf);
}

template <int kind>
inline NameForm ParseSession::recentForm(const RecentSymbol& recent, const char16_t* text,
                                         std::size_t length) {
  const Symbol symbol = recent.symbol;
  if (!symbol || recent.length != length) return NameForm::unknown;
  // An UPPERNAME begins with a capital, which its lower-case symbol never holds: it is compared
  // folded at once.
  if (kind != token::UPPERNAME && lexical::sameUnits(symbol, text, length)) return NameForm::lowerAscii;
  for (std::size_t i = 0; i < length; ++i)
    if (symbol[i] != lexical::foldAscii(text[i])) return NameForm::unknown;
  return NameForm::mixedAscii;
}

template <int kind, NameForm form, class ColumnOf>
inline int ParseSession::takeKnownName(const char16_t* text, std::size_t length, const RecentSymbol& recent,
                                       ColumnOf terminalColumnOf) {
  TokenRecord* r = records_.take();
  if (!r) return readScannedName<kind>(length); // a collection is due
  // Not setPositionsAt: its column of pointer width keeps one more register, which the name
  // readers would save and restore around every name.
  const std::uint32_t column = columnOf(text);
  r->symbol = recent.symbol;
  r->symbolLength = static_cast<std::uint32_t>(length);
  setPositionsOnLine(*r, column, std::size_t{column} + length);
  currentToken_ = r;
  if constexpr (kind == rawName) {
    int code = keywordToken(recent.keyword, keywordContext_);
    if (code == 0) code = token::LOWERNAME;
    r->kind = code;
    // As readName: a name written in lower case reads as its symbol's text.
    r->text = std::u16string_view(form == NameForm::mixedAscii ? text : recent.symbol, length);
    lookahead_ = code;
    return terminalColumnOf(code);
  } else {
    r->kind = token::UPPERNAME;
    r->text = std::u16string_view(text, length);
    lookahead_ = token::UPPERNAME;
    return terminalColumnOf(token::UPPERNAME);
  }
}

template <int kind, std::size_t length, class ColumnOf>
inline int ParseSession::readLongerPunctuation(ColumnOf terminalColumnOf) {
  const char16_t* const text = pos_;
  // The spelling met last for the kind, when it is this one (as punctuationSymbol).
  const KnownSpelling& known = knownSpellings_[static_cast<unsigned>(kind) % knownSpellingSlots];
  if (!known.symbol || known.kind != kind || known.length != length ||
      !lexical::sameUnits(known.symbol, text, length))
    return readAnyNext();
  TokenRecord* r = records_.take();
  if (!r) return readAnyNext(); // a collection is due
  r->kind = kind;
  r->text = std::u16string_view(text, length);
  r->symbol = known.symbol;
  r->symbolLength = static_cast<std::uint32_t>(length);
  return acceptTokenAt(r, kind, text, length, terminalColumnOf);
}

// The text ends in a NUL (see scanInline): a character after one that is not a NUL is there.
template <class ColumnOf> inline int ParseSession::readCommonToken(ColumnOf terminalColumnOf) {
  // Tokens read aside are met as the reading point parked on asideMark_ (parkReadingPoint): its
  // character goes on to readAnyNext, as every character that no case takes. White space and
  // comments are skipped in a local, which becomes the reading point only where a token is read
  // (one-character punctuation moves it past itself) or handed on to another reader.
  char16_t* p = pos_;
  for (;;) {
    // A run of blanks in a loop of its own, tested at its end only (one step and one test a blank).
    if (*p == u' ') {
      do {
        ++p;
      } while (*p == u' ');
    }
    const char16_t c = *p;
    // Whether the character after c (c is not a NUL) is one of two.
    auto nextIs = [&](char16_t a, char16_t b) { return p[1] == a || p[1] == b; };
    switch (c) {
    case u'\t':
    case char16_t{0xA0}:
      ++p;
      continue;
    case u'\n':
      ++p;
      newLine(p);
      continue;
    case u'\r':
      p += p[1] == u'\n' ? 2 : 1;
      newLine(p);
      continue;
    case u'%':
      while (*p != u'\n' && *p != u'\0') ++p;
      continue;
    // Characters that may begin a longer token.
    case u'/':
      if (p[1] == u'*') break; // a block comment, read by readToken
      return readOneCharacter<token::MULOP, u'/'>(p, terminalColumnOf);
    case u':':
      if (p[1] == u'-') return readLongerNext<token::IF_SIGN, 2>(p);
      if (p[1] == u':') return readLongerNext<token::DOUBLECOLON, 2>(p);
      if (p[1] == u'=') return readLongerNext<token::ASSIGN, 2>(p);
      return readOneCharacter<token::COLON, u':'>(p, terminalColumnOf);
    case u'<':
      if (nextIs(u'=', u'>')) return readLongerNext<token::RELOP, 2>(p);
      return readOneCharacter<token::RELOP, u'<'>(p, terminalColumnOf);
    case u'>':
      if (nextIs(u'=', u'<')) return readLongerNext<token::RELOP, 2>(p);
      return readOneCharacter<token::RELOP, u'>'>(p, terminalColumnOf);
    case u'=':
      if (p[1] == u'=') return readLongerNext<token::RELOP, 2>(p);
      return readOneCharacter<token::RELOP, u'='>(p, terminalColumnOf);
    case u'-':
      if (p[1] == u'>') return readLongerNext<token::ARROW, 2>(p);
      return readOneCharacter<token::MINUS, u'-'>(p, terminalColumnOf);
    case u'.':
      if (p[1] == u'.') {
        if (p[2] == u'.') return readLongerNext<token::ELLIPSIS, 3>(p);
        return readLongerNext<token::DOTDOT, 2>(p);
      }
      return readOneCharacter<token::DOT, u'.'>(p, terminalColumnOf);
    case u'|':
      if (p[1] == u'|') return readLongerNext<token::DOUBLEBAR, 2>(p);
      return readOneCharacter<token::BAR, u'|'>(p, terminalColumnOf);
    case u'_':
      // Alone, the anonymous variable; followed by a name character (an ASCII one is read here,
      // any other by isNameChar there), a name.
      if (p[1] >= 127 || lexical::asciiNameChars[p[1]]) break;
      return readOneCharacter<token::UNDERSCORE, u'_'>(p, terminalColumnOf);
    case u'!':
      return readOneCharacter<token::CUT, u'!'>(p, terminalColumnOf);
    case u'$':
      return readOneCharacter<token::DOLLAR, u'$'>(p, terminalColumnOf);
    case u'(':
      return readOneCharacter<token::LPAR, u'('>(p, terminalColumnOf);
    case u')':
      return readOneCharacter<token::RPAR, u')'>(p, terminalColumnOf);
    case u'*':
      return readOneCharacter<token::MULOP, u'*'>(p, terminalColumnOf);
    case u'+':
      return readOneCharacter<token::PLUS, u'+'>(p, terminalColumnOf);
    case u',':
      return readOneCharacter<token::COMMA, u','>(p, terminalColumnOf);
    case u';':
      return readOneCharacter<token::SEMICOLON, u';'>(p, terminalColumnOf);
    case u'[':
      return readOneCharacter<token::LBRACKET, u'['>(p, terminalColumnOf);
    case u']':
      return readOneCharacter<token::RBRACKET, u']'>(p, terminalColumnOf);
    case u'^':
      return readOneCharacter<token::POWER, u'^'>(p, terminalColumnOf);
    case u'{':
      return readOneCharacter<token::LBRACE, u'{'>(p, terminalColumnOf);
    case u'}':
      return readOneCharacter<token::RBRACE, u'}'>(p, terminalColumnOf);
    case u'\\':
      return readOneCharacter<token::BACKSLASH, u'\\'>(p, terminalColumnOf);
    case u'0':
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9':
      pos_ = p;
      return readIntegerNext();
    // Letters are cases of their own, not tests after the switch: a name, the most frequent
    // token, is then one jump from its first character.
    case u'a':
    case u'b':
    case u'c':
    case u'd':
    case u'e':
    case u'f':
    case u'g':
    case u'h':
    case u'i':
    case u'j':
    case u'k':
    case u'l':
    case u'm':
    case u'n':
    case u'o':
    case u'p':
    case u'q':
    case u'r':
    case u's':
    case u't':
    case u'u':
    case u'v':
    case u'w':
    case u'x':
    case u'y':
    case u'z':
      pos_ = p;
      return readNameNext<rawName>();
    case u'A':
    case u'B':
    case u'C':
    case u'D':
    case u'E':
    case u'F':
    case u'G':
    case u'H':
    case u'I':
    case u'J':
    case u'K':
    case u'L':
    case u'M':
    case u'N':
    case u'O':
    case u'P':
    case u'Q':
    case u'R':
    case u'S':
    case u'T':
    case u'U':
    case u'V':
    case u'W':
    case u'X':
    case u'Y':
    case u'Z':
      pos_ = p;
      return readNameNext<token::UPPERNAME>();
    default:
      break;
    }
    // Everything else (longer punctuation, names beginning with "_", quoted literals, block
    // comments, directives, other letters, stray characters, the end) from readToken.
    pos_ = p;
    return readAnyNext();
  }
}

} // namespace cvx::cgen::parser
