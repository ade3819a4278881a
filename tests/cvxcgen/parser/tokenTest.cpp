// The token reader: keyword contexts and letter case, operators, literals with their decoded
// content and lower-cased symbols, joined strings, and the positions of tokens.
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/parseSession.h"
#include "dumpBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace cvx::cgen;
using namespace cvx::cgen::parser;
using parsertest::fromUtf8;
using parsertest::toUtf8;

struct Lexed {
  std::vector<int> codes;
  std::vector<std::string> symbols;
  std::vector<std::string> texts;
  std::vector<std::string> positions;
  std::vector<std::string> messages;
};

Lexed lex(std::string_view source, std::uint32_t context) {
  std::u16string text = fromUtf8(source);
  parsertest::TestSourceFile file;
  parsertest::DumpBuilder builder;
  parsertest::MessageRecorder messages;
  ParseSession session(&file, text.data(), text.size(), builder, messages);
  Lexed out;
  for (int guard = 0; guard < 100; ++guard) {
    int code = session.lexNext(context);
    const TokenRecord* t = session.currentToken();
    out.codes.push_back(code);
    out.symbols.push_back(t->symbol ? toUtf8({t->symbol, t->symbolLength}) : "");
    out.texts.push_back(toUtf8(t->text));
    auto s = cvx::runtime::unpackCursor(t->start), e = cvx::runtime::unpackCursor(t->end);
    out.positions.push_back(std::to_string(s.line) + ":" + std::to_string(s.column) + "-" +
                            std::to_string(e.line) + ":" + std::to_string(e.column));
    if (code == token::END_OF_TEXT) break;
  }
  out.messages = messages.lines;
  return out;
}

// The symbol of every token of a source up to its end, each read whole (to its terminating zero,
// not only over the token's length), so that a symbol shared with a longer name shows.
std::vector<std::string> wholeSymbols(std::string_view source) {
  std::u16string text = fromUtf8(source);
  parsertest::TestSourceFile file;
  parsertest::DumpBuilder builder;
  parsertest::MessageRecorder messages;
  ParseSession session(&file, text.data(), text.size(), builder, messages);
  std::vector<std::string> symbols;
  while (session.lexNext(4) != token::END_OF_TEXT) symbols.push_back(toUtf8(session.currentToken()->symbol));
  return symbols;
}

struct KeywordCase {
  const char* source;
  std::uint32_t context;
  int expected;
};

TEST(Tokens, KeywordContextsAndCase) {
  const KeywordCase cases[] = {
      {"as", 16, token::AS},       // predicates
      {"as", 32, token::AS},       // domains: link names of predicate domains
      {"as", 4, token::LOWERNAME}, // clauses
      {"as", 0, token::LOWERNAME},
      {"language", 32, token::LANGUAGE},
      {"language", 64, token::LOWERNAME},
      {"anyflow", 16, token::ANYFLOW},
      {"anyflow", 512, token::LOWERNAME},
      {"if", 4, token::IF},
      {"if", 0, token::LOWERNAME},
      {"guard", 4, token::GUARD},
      {"finally", 16, token::LOWERNAME},
      {"cLass", 0, token::CLASS},
      {"CLASS", 0, token::UPPERNAME},
      {"Interface", 0, token::UPPERNAME},
      {"iNTERFACE", 4, token::INTERFACE},
      {"to", 0, token::LOWERNAME},
      {"div", 4, token::MULOP},
      {"Mod", 4, token::UPPERNAME},
      {"#inCLUDE", 0, token::HASH_INCLUDE},
      {"#bininclude", 4, token::HASH_BININCLUDE},
      {"#orrequires", 0, token::HASH_ORREQUIRES},
      {"#options", 0, token::HASH_OPTIONS},
      {"_", 4, token::UNDERSCORE},
      {"_x", 4, token::UPPERNAME},
      {"_1", 4, token::UPPERNAME},
      {"@T", 4, token::GLOBALTYPEVAR},
      {"\\", 0, token::BACKSLASH},
  };
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " in context " + std::to_string(c.context));
    // Twice: the second reading finds the word among the symbols met before.
    Lexed l = lex(std::string(c.source) + " " + c.source, c.context);
    ASSERT_EQ(l.codes.size(), 3u);
    EXPECT_EQ(l.codes[0], c.expected);
    EXPECT_EQ(l.codes[1], c.expected);
    EXPECT_TRUE(l.messages.empty());
  }
}

// A name met again, in any of its spellings, keeps the text it is written with and gets the one
// lower-case symbol.
TEST(Tokens, NamesMetAgainKeepTheirWrittenText) {
  using namespace token;
  Lexed l = lex("ab Ab AB aB ab Ab aB", 4);
  EXPECT_EQ(l.codes, (std::vector<int>{LOWERNAME, UPPERNAME, UPPERNAME, LOWERNAME, LOWERNAME, UPPERNAME,
                                       LOWERNAME, END_OF_TEXT}));
  EXPECT_EQ(l.texts, (std::vector<std::string>{"ab", "Ab", "AB", "aB", "ab", "Ab", "aB", ""}));
  EXPECT_EQ(l.symbols, (std::vector<std::string>{"ab", "ab", "ab", "ab", "ab", "ab", "ab", ""}));
  EXPECT_EQ(l.positions[6], "1:19-1:21");
}

TEST(Tokens, DirectiveWordStartingUpperCaseIsNoDirective) {
  Lexed l = lex("#Include \"a\" clauses", 0);
  ASSERT_EQ(l.messages.size(), 1u);
  EXPECT_EQ(l.messages[0], "1:2: c161 Syntax error: 'preprocessor directive' is expected");
  // Recovery skips to the next always-active keyword.
  EXPECT_EQ(l.codes, (std::vector<int>{token::CLAUSES, token::END_OF_TEXT}));
}

struct SequenceCase {
  const char* source;
  std::vector<int> codes;
  std::vector<std::string> symbols;
};

TEST(Tokens, Sequences) {
  using namespace token;
  const SequenceCase cases[] = {
      {"a:-b", {LOWERNAME, IF_SIGN, LOWERNAME, END_OF_TEXT}, {"a", ":-", "b", ""}},
      {"X:=1", {UPPERNAME, ASSIGN, INTLIT, END_OF_TEXT}, {"x", ":=", "1", ""}},
      {"[1..2]", {LBRACKET, INTLIT, DOTDOT, INTLIT, RBRACKET, END_OF_TEXT}, {"[", "1", "..", "2", "]", ""}},
      {"1...", {INTLIT, ELLIPSIS, END_OF_TEXT}, {"1", "...", ""}},
      {"0X1F 0o17 1.5e+3 2E5",
       {INTLIT, INTLIT, REALLIT, REALLIT, END_OF_TEXT},
       {"0x1f", "0o17", "1.5e+3", "2e5", ""}},
      {"0x1G", {INTLIT, UPPERNAME, END_OF_TEXT}, {"0x1", "g", ""}},
      // Digits alone end before a dot that no digit follows, and at the end of the text.
      {"7 12.x 09", {INTLIT, INTLIT, DOT, LOWERNAME, INTLIT, END_OF_TEXT}, {"7", "12", ".", "x", "09", ""}},
      // "_" before a no-break space stands alone; met again before a letter beyond ASCII, it begins
      // a name.
      {"_\xC2\xA0y _\xC3\xA9 _",
       {UNDERSCORE, LOWERNAME, UPPERNAME, UNDERSCORE, END_OF_TEXT},
       {"_", "y", "_\xC3\xA9", "_", ""}},
      {"a<=b<>c><d>=e==f",
       {LOWERNAME, RELOP, LOWERNAME, RELOP, LOWERNAME, RELOP, LOWERNAME, RELOP, LOWERNAME, RELOP, LOWERNAME,
        END_OF_TEXT},
       {"a", "<=", "b", "<>", "c", "><", "d", ">=", "e", "==", "f", ""}},
      {"|| | -> - ::",
       {DOUBLEBAR, BAR, ARROW, MINUS, DOUBLECOLON, END_OF_TEXT},
       {"||", "|", "->", "-", "::", ""}},
      {"\"ab\" % c\n \"cd\" x", {STRINGLIT, LOWERNAME, END_OF_TEXT}, {"abcd", "x", ""}},
      {"@\"a\"\"b\nc\"", {STRINGLIT, END_OF_TEXT}, {"a\"b\nc", ""}},
      {"\"\\n\\t\\u0041\\\\\"", {STRINGLIT, END_OF_TEXT}, {"\n\tA\\", ""}},
      {"'\\u0000' 'x'", {CHARLIT, CHARLIT, END_OF_TEXT}, {std::string(1, '\0'), "x", ""}},
      {"/* a /* b */ c */ d", {LOWERNAME, END_OF_TEXT}, {"d", ""}},
      {"/* % */ \n */ e", {LOWERNAME, END_OF_TEXT}, {"e", ""}},
      {"'%' f", {CHARLIT, LOWERNAME, END_OF_TEXT}, {"%", "f", ""}},
      {"/* '%' */ g", {LOWERNAME, END_OF_TEXT}, {"g", ""}},
      {"\xC3\x89t\xC3\xA9 \xC3\xA9t\xC3\xA9",
       {UPPERNAME, LOWERNAME, END_OF_TEXT},
       {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""}},
      {"ab\xC3\x89"
       "c Xy\xC3\xA9"
       "z _Ab",
       {LOWERNAME, UPPERNAME, UPPERNAME, END_OF_TEXT},
       {"ab\xC3\xA9"
        "c",
        "xy\xC3\xA9"
        "z",
        "_ab", ""}},
      {"$[1] ^ ! ; ,",
       {DOLLAR, LBRACKET, INTLIT, RBRACKET, POWER, CUT, SEMICOLON, COMMA, END_OF_TEXT},
       {"$", "[", "1", "]", "^", "!", ";", ",", ""}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed l = lex(c.source, 4);
    EXPECT_EQ(l.codes, c.codes);
    EXPECT_EQ(l.symbols, c.symbols);
    EXPECT_TRUE(l.messages.empty()) << l.messages[0];
  }
}

struct RepeatCase {
  const char* source; // punctuation met before (its symbol known) and met again
  std::vector<int> codes;
  std::vector<std::string> symbols;
  const char* lastPosition; // of the token before the end
};

// A character of punctuation met a second time is read without interning it again: each keeps its
// code, symbol and range, and a character that may begin a longer token still begins it.
TEST(Tokens, PunctuationMetAgain) {
  using namespace token;
  const RepeatCase cases[] = {
      {"( ( ) )", {LPAR, LPAR, RPAR, RPAR, END_OF_TEXT}, {"(", "(", ")", ")", ""}, "1:7-1:8"},
      {"[ [ ] ]", {LBRACKET, LBRACKET, RBRACKET, RBRACKET, END_OF_TEXT}, {"[", "[", "]", "]", ""}, "1:7-1:8"},
      {"{ { } }", {LBRACE, LBRACE, RBRACE, RBRACE, END_OF_TEXT}, {"", "", "", "", ""}, "1:7-1:8"},
      {",,;;", {COMMA, COMMA, SEMICOLON, SEMICOLON, END_OF_TEXT}, {",", ",", ";", ";", ""}, "1:4-1:5"},
      {"!!$$^^",
       {CUT, CUT, DOLLAR, DOLLAR, POWER, POWER, END_OF_TEXT},
       {"!", "!", "$", "$", "^", "^", ""},
       "1:6-1:7"},
      {"+ + * * \\ \\",
       {PLUS, PLUS, MULOP, MULOP, BACKSLASH, BACKSLASH, END_OF_TEXT},
       {"+", "+", "*", "*", "\\", "\\", ""},
       "1:11-1:12"},
      {": : :- :: :=",
       {COLON, COLON, IF_SIGN, DOUBLECOLON, ASSIGN, END_OF_TEXT},
       {":", ":", ":-", "::", ":=", ""},
       "1:11-1:13"},
      {"< < <= <>", {RELOP, RELOP, RELOP, RELOP, END_OF_TEXT}, {"<", "<", "<=", "<>", ""}, "1:8-1:10"},
      {"> > >= ><", {RELOP, RELOP, RELOP, RELOP, END_OF_TEXT}, {">", ">", ">=", "><", ""}, "1:8-1:10"},
      {"= = ==", {RELOP, RELOP, RELOP, END_OF_TEXT}, {"=", "=", "==", ""}, "1:5-1:7"},
      {"- - ->", {MINUS, MINUS, ARROW, END_OF_TEXT}, {"-", "-", "->", ""}, "1:5-1:7"},
      {". . .. ...", {DOT, DOT, DOTDOT, ELLIPSIS, END_OF_TEXT}, {".", ".", "..", "...", ""}, "1:8-1:11"},
      {"| | ||", {BAR, BAR, DOUBLEBAR, END_OF_TEXT}, {"|", "|", "||", ""}, "1:5-1:7"},
      {"/ / /* c */ /", {MULOP, MULOP, MULOP, END_OF_TEXT}, {"/", "/", "/", ""}, "1:13-1:14"},
      {"(\n\t (", {LPAR, LPAR, END_OF_TEXT}, {"(", "(", ""}, "2:3-2:4"},
      // Longer punctuation met again; a kind with several spellings keeps each its own symbol.
      {":- :- :: :: := :=",
       {IF_SIGN, IF_SIGN, DOUBLECOLON, DOUBLECOLON, ASSIGN, ASSIGN, END_OF_TEXT},
       {":-", ":-", "::", "::", ":=", ":=", ""},
       "1:16-1:18"},
      {"<= <= <> <> <= >= >= >< ><",
       {RELOP, RELOP, RELOP, RELOP, RELOP, RELOP, RELOP, RELOP, RELOP, END_OF_TEXT},
       {"<=", "<=", "<>", "<>", "<=", ">=", ">=", "><", "><", ""},
       "1:25-1:27"},
      {"== == -> -> || ||",
       {RELOP, RELOP, ARROW, ARROW, DOUBLEBAR, DOUBLEBAR, END_OF_TEXT},
       {"==", "==", "->", "->", "||", "||", ""},
       "1:16-1:18"},
      {".. .. ... ...",
       {DOTDOT, DOTDOT, ELLIPSIS, ELLIPSIS, END_OF_TEXT},
       {"..", "..", "...", "...", ""},
       "1:11-1:14"},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed l = lex(c.source, 4);
    EXPECT_EQ(l.codes, c.codes);
    EXPECT_EQ(l.symbols, c.symbols);
    ASSERT_GE(l.positions.size(), 2u);
    EXPECT_EQ(l.positions[l.positions.size() - 2], c.lastPosition);
    EXPECT_TRUE(l.messages.empty()) << l.messages[0];
  }
}

// Names are interned through a small table of recent symbols in which many names share a slot:
// every two- and three-letter name, read in lower case and then capitalised, each two-letter name
// right after the longer names that start with it (so that its slot may hold one of them), gets
// exactly its own lower-case symbol.
TEST(Tokens, EveryNameGetsItsOwnLowerCaseSymbol) {
  std::vector<std::string> names;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b) {
      for (char c = 'a'; c <= 'z'; ++c) names.push_back({a, b, c});
      names.push_back({a, b});
    }
  std::string source;
  std::vector<std::string> expected;
  for (bool capitalised : {false, true})
    for (const std::string& name : names) {
      source += (capitalised ? char(name[0] - 32) + name.substr(1) : name) + " ";
      expected.push_back(name);
    }
  EXPECT_EQ(wholeSymbols(source), expected);
}

// Each name read again right after the next one, alternately in lower case and capitalised: where
// the two share a set of recent symbols, the second read finds its symbol in the set's other slot
// (and swaps the two); every read gets exactly its own lower-case symbol.
// Every ASCII letter begins a name: a lower-case one a name, a capital a variable, each read by
// the reader's case for its letter.
TEST(Tokens, EveryLetterBeginsANameOfItsCase) {
  std::string source;
  std::vector<int> expected;
  for (char c = 'a'; c <= 'z'; ++c) {
    source += std::string{c, '9', 'q'} + " " + std::string{char(c - 32), '9', 'q'} + " ";
    expected.push_back(token::LOWERNAME);
    expected.push_back(token::UPPERNAME);
  }
  expected.push_back(token::END_OF_TEXT);
  EXPECT_EQ(lex(source, 0).codes, expected);
}

TEST(Tokens, NamesReadInTurnKeepTheirSymbols) {
  std::vector<std::string> names;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c) names.push_back({a, b, c});
  std::string source;
  std::vector<std::string> expected;
  for (std::size_t i = 1; i < names.size(); ++i)
    for (const std::string* name : {&names[i], &names[i - 1]}) {
      source += (i % 2 ? char((*name)[0] - 32) + name->substr(1) : *name) + " ";
      expected.push_back(*name);
    }
  EXPECT_EQ(wholeSymbols(source), expected);
}

TEST(Tokens, LiteralsAfterLexicalErrors) {
  using namespace token;
  const SequenceCase cases[] = {
      {"\"a\\qb\"", {STRINGLIT, END_OF_TEXT}, {"a?b", ""}},
      {"\"\\u0000\"", {STRINGLIT, END_OF_TEXT}, {"?", ""}},
      {"''", {CHARLIT, END_OF_TEXT}, {std::string(1, '\0'), ""}},
      {"'ab'", {CHARLIT, END_OF_TEXT}, {"a", ""}},
      {"0x y", {INTLIT, LOWERNAME, END_OF_TEXT}, {"0", "y", ""}},
      {"1e+ z", {REALLIT, LOWERNAME, END_OF_TEXT}, {"1", "z", ""}},
      {"@x y", {STRINGLIT, LOWERNAME, END_OF_TEXT}, {"", "y", ""}},
      {"\"ab", {STRINGLIT, END_OF_TEXT}, {"ab", ""}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed l = lex(c.source, 4);
    EXPECT_EQ(l.codes, c.codes);
    EXPECT_EQ(l.symbols, c.symbols);
    EXPECT_EQ(l.messages.size(), 1u);
  }
}

TEST(Tokens, Positions) {
  Lexed l = lex("ab \"xy\"\r\n  cd\n\tef", 0);
  EXPECT_EQ(l.positions, (std::vector<std::string>{"1:1-1:3", "1:4-1:8", "2:3-2:5", "3:2-3:4", "3:4-3:4"}));
  // A lone CR is a line end of its own; CR LF is one line end, after a name as after a string.
  l = lex("a\rb", 0);
  EXPECT_EQ(l.positions[1], "2:1-2:2");
  l = lex("a\r\nb", 0);
  EXPECT_EQ(l.positions[1], "2:1-2:2");
  // Tabs and no-break spaces are white space like blanks, one column each.
  l = lex("a\t\xC2\xA0 \xC2\xA0\tb", 0);
  EXPECT_EQ(l.positions[1], "1:7-1:8");
  EXPECT_TRUE(l.messages.empty());
  // A verbatim string inside a block comment counts its line ends, for the tokens after the
  // comment on its last line.
  l = lex("a /* @\"x\ny\" */ b c", 0);
  EXPECT_EQ(l.positions[1], "2:7-2:8");
  EXPECT_EQ(l.positions[2], "2:9-2:10");
  EXPECT_TRUE(l.messages.empty());
  // Numbers: digits alone, and a real number read in full.
  l = lex("x = 123 4 5.25", 0);
  EXPECT_EQ(l.positions, (std::vector<std::string>{"1:1-1:2", "1:3-1:4", "1:5-1:8", "1:9-1:10", "1:11-1:15",
                                                   "1:15-1:15"}));
}

struct ClampCase {
  std::size_t lineEnds; // before the token
  std::size_t spaces;   // before the token, on its line
  const char* token;
  const char* position;
};

// Columns stop at 4095 and lines at 1048574 (the line above means "no position"), at both ends of
// a token; a string's end counts its quotes.
TEST(Tokens, PositionsBeyondThePackedRangeAreClamped) {
  const ClampCase cases[] = {
      {0, 5000, "x", "1:4095-1:4095"},
      {0, 4090, "\"abcdef\"", "1:4091-1:4095"},
      {0, 4088, "\"ab\"", "1:4089-1:4093"},
      {1100000, 0, "ab", "1048574:1-1048574:3"},
      {1100000, 5000, "x", "1048574:4095-1048574:4095"},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.position);
    const std::string source = std::string(c.lineEnds, '\n') + std::string(c.spaces, ' ') + c.token;
    Lexed l = lex(source, 0);
    EXPECT_EQ(l.positions[0], c.position);
  }
}

struct RepeatedClampCase {
  const char* token; // read twice, the second time after `spaces` blanks
  std::size_t spaces;
  const char* position; // of the second
};

// A token whose spelling was read before is read by the fast paths, which take its column
// themselves: they clamp as the first reading does, at the packed range's edge and beyond it.
TEST(Tokens, RepeatedTokensBeyondThePackedRangeAreClamped) {
  const RepeatedClampCase cases[] = {
      {"(", 4092, "1:4094-1:4095"},  {"(", 4093, "1:4095-1:4095"},  {"(", 6000, "1:4095-1:4095"},
      {":-", 4090, "1:4093-1:4095"}, {":-", 4091, "1:4094-1:4095"}, {":-", 6000, "1:4095-1:4095"},
      {"12", 4090, "1:4093-1:4095"}, {"12", 4091, "1:4094-1:4095"}, {"ab", 4091, "1:4094-1:4095"},
      {"Ab", 6000, "1:4095-1:4095"},
  };
  for (const RepeatedClampCase& c : cases) {
    SCOPED_TRACE(std::string(c.token) + " after " + std::to_string(c.spaces));
    Lexed l = lex(std::string(c.token) + std::string(c.spaces, ' ') + c.token, 0);
    ASSERT_GE(l.positions.size(), 2u);
    EXPECT_EQ(l.positions[1], c.position);
  }
}

struct InterningCase {
  const char* source; // one name, written as the source has it, new to the symbol table
  const char* symbol; // its symbol's text
};

// The lexer hands the symbol table the hash it took while scanning: a token's symbol must be the
// one that any other caller of the table gets for the same text.
TEST(Tokens, SymbolsAreTheTablesOwn) {
  const InterningCase cases[] = {
      {"lexinternlower", "lexinternlower"},   {"LexInternMixed", "lexinternmixed"},
      {"lexInternÉcrit", "lexinternécrit"},   {"Élexintern", "élexintern"},
      {"_LexInternUnder", "_lexinternunder"},
  };
  for (const InterningCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::u16string text = fromUtf8(c.source);
    parsertest::TestSourceFile file;
    parsertest::DumpBuilder builder;
    parsertest::MessageRecorder messages;
    ParseSession session(&file, text.data(), text.size(), builder, messages);
    session.lexNext(0);
    EXPECT_EQ(session.currentToken()->symbol, cvx::runtime::InsertSymbol(fromUtf8(c.symbol)));
  }
}

struct LongNameCase {
  const char* first; // the name's first character, then "a" up to its length
  std::size_t length;
  bool reported;
};

// A name of up to 4096 units is kept whole; a longer one is reported at its start and cut to 4096.
// Names that start with an ASCII letter and the others are read on different paths.
TEST(Tokens, OverlongNameIsReportedAndCut) {
  const LongNameCase cases[] = {
      {"a", 4096, false}, {"a", 4097, true},  {"a", 5000, true},
      {"B", 4097, true},  {"é", 4096, false}, {"é", 4097, true},
  };
  for (const LongNameCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.length));
    const std::string source = "  " + std::string(c.first) + std::string(c.length - 1, 'a');
    Lexed l = lex(source, 0);
    if (c.reported) {
      ASSERT_EQ(l.messages.size(), 1u);
      EXPECT_EQ(l.messages[0], "1:3: c150 Syntax error");
    } else {
      EXPECT_TRUE(l.messages.empty());
    }
    EXPECT_EQ(fromUtf8(l.symbols[0]).size(), std::min<std::size_t>(c.length, 4096));
    EXPECT_EQ(l.codes[1], token::END_OF_TEXT);
  }
}

} // namespace
