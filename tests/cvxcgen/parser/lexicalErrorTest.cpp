// Lexical errors: each reported once, at its exact position, and scanning goes on.
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/parseSession.h"
#include "dumpBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace cvx::cgen;

// Reads every token of the text in the clauses context; returns the messages.
std::vector<std::string> lexMessages(std::u16string text) {
  parsertest::TestSourceFile file;
  parsertest::DumpBuilder builder;
  parsertest::MessageRecorder messages;
  parser::ParseSession session(&file, text.data(), text.size(), builder, messages);
  // The limit of 100 calls ends the loop even if the scanner never reaches the end of the text, so
  // such a failure shows as wrong messages and not as a hang.
  for (int guard = 0; guard < 100 && session.lexNext(4) != parser::token::END_OF_TEXT; ++guard) {
  }
  return messages.lines;
}

struct ErrorCase {
  const char* source;
  std::vector<std::string> messages;
};

TEST(LexicalErrors, AtTheirPositions) {
  const ErrorCase cases[] = {
      {"a `b", {"1:3: c117 Unexpected character with code 0x0060"}},
      {"x = 0x", {"1:5-1:7: c110 Invalid integer literal format"}},
      {"0oz1", {"1:1-1:3: c110 Invalid integer literal format"}},
      {"  1e+", {"1:3-1:6: c111 Invalid floating literal format"}},
      {"''", {"1:1: c112 Invalid character literal format"}},
      {"'ab'", {"1:1-1:3: c112 Invalid character literal format"}},
      {"\"a\\qb\"", {"1:3-1:5: c113 Invalid escape sequence"}},
      {"\"\\u0000\"", {"1:2-1:8: c113 Invalid escape sequence"}},
      {"\"\\u12\"", {"1:2-1:4: c113 Invalid escape sequence"}},
      {"\n \"abc", {"2:2-2:6: c115 Unterminated literal"}},
      {"\"ab\ncd\"", {"1:1-1:4: c115 Unterminated literal", "2:3-2:4: c115 Unterminated literal"}},
      {"@\"abc", {"1:1-1:6: c115 Unterminated literal"}},
      {"x /* y\n /* z */", {"1:3-2:9: c116 Unexpected end of file - unterminated comment"}},
      {"@x", {"1:1-1:2: c161 Syntax error: '\" or upper case letter' is expected"}},
      {"# include", {"1:2: c161 Syntax error: 'preprocessor directive' is expected"}},
      {"#inklude x", {"1:2-1:9: c161 Syntax error: 'preprocessor directive' is expected"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(lexMessages(parsertest::fromUtf8(c.source)), c.messages);
  }
}

TEST(LexicalErrors, NulInsideTheTextIsReportedAndTheTextGoesOn) {
  std::u16string text = u"ab";
  // The NUL is appended on its own because a string built from a plain literal would stop at it.
  // The report at column 6 shows that the given size, not the NUL, ends the text.
  text += char16_t(0);
  text += u"cd`";
  EXPECT_EQ(lexMessages(text), (std::vector<std::string>{"1:3: c117 Unexpected character with code 0x0000",
                                                         "1:6: c117 Unexpected character with code 0x0060"}));
}

TEST(LexicalErrors, ErrorPositionsBeyondThePackedRangeAreClamped) {
  // Columns stop at 4095; lines stop at 1048574, below the line that means "no position".
  struct Case {
    std::size_t lineEnds;
    std::size_t spaces;
    const char* position;
  } cases[] = {
      {0, 5000, "1:4095"},
      {1048573, 0, "1048574:1"}, // the last line that packs as it is
      {1048574, 0, "1048574:1"}, // line 1048575 must not become "no position"
      {1100000, 2, "1048574:3"}, // line 1100001 would wrap to line 51425
      {1100000, 5000, "1048574:4095"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // The report can appear only if line ends and spaces are skipped within a lexNext call, as
    // lexMessages gives up after 100 calls.
    std::u16string text(c.lineEnds, u'\n');
    text.append(c.spaces, u' ');
    text += u'`';
    EXPECT_EQ(lexMessages(text), (std::vector<std::string>{std::string(c.position) +
                                                           ": c117 Unexpected character with code 0x0060"}));
  }
}

} // namespace
