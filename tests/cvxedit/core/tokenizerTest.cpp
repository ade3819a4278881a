// The colouring scanner and the word and hyperfield splits, as (length, attribute) runs.
#include "cvxedit/core/tokenizer.h"

#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/keywordSet.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::edit {
namespace {

using Runs = std::vector<cvx::edit::Run>;

// Feeds lines to the scanner and the splitters and compares their runs, which this function joins
// into text such as "1:1 1:15". The scanner takes the state left by the line before and overwrites
// the same variable with the state for the next line, so lines must be scanned in order. The split
// functions work on single lines and carry no line state.
std::string show(const Runs& runs) {
  std::string out;
  // Runs of length 0 are skipped, so the one that closes a list need not appear in the expected
  // text.
  for (const Run& r : runs)
    if (r.length != 0)
      out += (out.empty() ? "" : " ") + std::to_string(r.length) + ":" + std::to_string(r.attribute);
  return out;
}

struct ScanCase {
  int type;
  std::u16string line;
  std::uint32_t stateIn;
  const char* runs;
  std::uint32_t stateOut;
};

// In the first row "x" gives 1:1, each blank 1:15, ":=" 2:0, the digit 1:7 and ";" 1:18.
TEST(Tokenizer, LexicalRules) {
  KeywordTables tables;
  const ScanCase cases[] = {
      {0, u"x := y + 1;", 0, "1:1 1:15 2:0 1:15 1:1 1:15 1:0 1:15 1:7 1:18", 0},
      {0, u"f(A, [B|T])", 0, "1:1 1:16 1:2 1:0 1:15 1:17 1:2 1:17 1:2 1:17 1:16", 0},
      {0, u"\"a\\\"b\"", 0, "6:3", 0},
      {0, u"\"open", 0, "5:4", 0},
      {0, u"'\\n' '\\u0041' '\\u00' '\\q' ''", 0, "4:5 1:15 8:5 1:15 5:5 3:5 1:0 1:1 3:5 1:4", 0},
      {0, u"1..5 .5 0.5 0.x 12e 12e3 0e", 0,
       "1:7 2:0 1:7 1:15 2:8 1:15 3:8 1:15 1:7 1:0 1:1 1:15 3:4 1:15 4:8 1:15 2:4", 0},
      {0, u"0x 0XfF", 0, "2:6 1:15 4:6", 0},
      {0, u"a@\"v\"b @x", 0, "1:1 4:3 1:1 1:15 1:0 1:1", 0},
      {3, u"a%b@\"c\" /* x *% y", 0, "1:1 1:0 1:1 1:0 3:3 1:15 7:14 1:15 1:1", 4 | 8},
      {0, u"/* % */ still", 0, "13:14", 1 | 4 | 16},
      {0, u"/* \" */ \" */ x", 0, "12:14 1:15 1:1", 4 | 8},
      {0, u"x", 2, "1:3", 2},
      {0, u"end (if)", 0, "3:10 1:15 1:16 2:12 1:16", 0},
      {0, u"end try", 0, "3:12 1:15 3:12", 0},
      {0, u"#if x #Foo", 0, "3:11 1:15 1:1 1:15 1:0 3:2", 0},
      {0, u"/* @author. @short */", 0, "12:14 6:13 3:14", 4 | 8},
      {3, u"/* @short */", 0, "12:14", 4 | 8},
  };
  for (const ScanCase& c : cases) {
    // The rules receive only a raw pointer, so this owner has to live until the scan is done.
    auto keywords = KeywordSet::forColoringType(tables, c.type);
    Runs runs;
    // The scanner writes to the state, so it gets a copy and the case keeps its input.
    std::uint32_t state = c.stateIn;
    tok_Tokenize({c.type, keywords.get(), true}, c.line, runs, tok_StartOf(state), state);
    EXPECT_EQ(show(runs), c.runs) << std::string(c.line.begin(), c.line.end());
    EXPECT_EQ(state, c.stateOut) << std::string(c.line.begin(), c.line.end());
    // Calling back() on an empty vector is undefined, hence the fatal check first.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().length, 0);
  }
}

TEST(Tokenizer, LineStateCarriesNestedCommentsAcrossLines) {
  Runs runs;
  std::uint32_t state = 0;
  ScanRules rules{0, nullptr, false};
  tok_Tokenize(rules, u"/* /*", runs, tok_StartOf(state), state);
  // The nesting depth is counted from bit 4 upwards, here 2 for two open comments.
  EXPECT_EQ(state, 1u | 4u | (2u << 4));
  tok_Tokenize(rules, u"*/ x", runs, tok_StartOf(state), state);
  // One closing mark lowers the depth to 1, so "x" still belongs to the comment; the second one
  // ends it and "y" is scanned as code.
  EXPECT_EQ(state & 3, 1u);
  tok_Tokenize(rules, u"*/ y", runs, tok_StartOf(state), state);
  EXPECT_EQ(state, 8u);
  EXPECT_EQ(show(runs), "2:14 1:15 1:1");
  std::uint32_t high = 0x12340000;
  tok_Tokenize(rules, u"x", runs, tok_StartOf(high), high);
  EXPECT_EQ(high, 0x12340000u); // bits above 15 pass through
}

// The line has 60000 units that alternate between a name and a blank, so without the limit each
// unit would need its own run.
TEST(Tokenizer, LongLinesStopAtTheRunLimitWithoutReadingFurther) {
  std::u16string line;
  for (int k = 0; k < 30000; ++k) line += u"a ";
  Runs runs;
  std::uint32_t state = 0;
  tok_Tokenize({0, nullptr, false}, line, runs, ScanStart::normal, state);
  EXPECT_EQ(runs.size(), static_cast<std::size_t>(runLimit) + 1);
}

// Unit 0x0b opens a field, 0x0e parts its visible text from its topic and 0x0f closes it. The word
// split shows only "Help" as 4:19, while the field split gives the markers and the topic runs of
// their own.
TEST(Splits, WordsAndHyperfields) {
  ScanVariables scan;
  Runs runs;
  tok_SplitWords(scan, u"ab_1 (x)\x0bHelp\x0etopic\x0f.", runs);
  EXPECT_EQ(show(runs), "4:1 1:15 1:0 1:1 1:0 4:19 1:0");
  EXPECT_TRUE(scan.foundFieldText);
  EXPECT_TRUE(tok_SplitFields(u"see \x0bHelp\x0etopic7\x0f now", runs));
  EXPECT_EQ(show(runs), "3:0 1:15 1:101 4:19 1:102 6:100 1:103 1:15 3:0");
  // The field has a topic but no visible text, so the result is false although runs are still
  // made.
  EXPECT_FALSE(tok_SplitFields(u"\x0b\x0ehidden\x0f", runs));
  EXPECT_EQ(show(runs), "1:101 1:102 6:100 1:103");
  // Unbalanced markers end at the line's end.
  tok_SplitFields(u"a\x0b"
                  "bc",
                  runs);
  // The literal above is in two pieces because "b" and "c" would otherwise be read as further
  // digits of the hexadecimal escape.
  EXPECT_EQ(show(runs), "1:0 1:101 2:19");
}

} // namespace
} // namespace cvx::edit
