// The indenting output stream: where blanks appear after line breaks, which level counts, and
// the refused negative level; the chunked output that collects the typed printer's block.
#include "cvxc/PrettyPrint/ppOutputStream.h"

#include "cvxc/PrettyPrint/chunkedTextOutput.h"
#include "cvxc/eTree/entityException.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::PrettyPrint {
namespace {

class recordingOutput : public platform::textOutput {
public:
  void write(std::u16string_view text) override { text_ += text; }
  std::u16string text_;
};

TEST(ppOutputStreamTest, indentationIsWrittenBeforeTheFirstTextOfALine) {
  struct row {
    const char* name;
    std::uint32_t start;
    std::function<void(ppOutputStream&)> steps;
    std::u16string expected;
  };
  const row rows[] = {
      {"no blanks before the first line", 2, [](ppOutputStream& s) { s.write(u"a"); }, u"a"},
      {"an empty line carries no blanks", 2,
       [](ppOutputStream& s) {
         s.nl();
         s.nl();
         s.write(u"x");
       },
       u"\n\n        x"},
      {"deeper and back", 1,
       [](ppOutputStream& s) {
         s.incIndent_nl();
         s.write(u"b");
         s.decIndent_nl();
         s.write(u"c");
       },
       u"\n        b\n    c"},
      {"the level at the write counts", 0,
       [](ppOutputStream& s) {
         s.nl();
         s.incIndent();
         s.write(u"d");
       },
       u"\n    d"},
      {"only the first piece of a line is indented", 1,
       [](ppOutputStream& s) {
         s.nl();
         s.write(u"e");
         s.write(u"f");
       },
       u"\n    ef"},
      {"the deepest indented level", ppOutputStream::indentedLevels,
       [](ppOutputStream& s) {
         s.nl();
         s.write(u"j");
       },
       u"\n" + std::u16string(4 * ppOutputStream::indentedLevels, u' ') + u"j"},
      // Deeper lines keep that indentation and name their level, so that deep trees print in
      // text proportional to their size.
      {"deeper levels are numbered", ppOutputStream::indentedLevels + 1,
       [](ppOutputStream& s) {
         s.nl();
         s.write(u"k");
         s.incIndent_nl();
         s.write(u"l");
       },
       u"\n" + std::u16string(4 * ppOutputStream::indentedLevels, u' ') + u"{33} k\n" +
           std::u16string(4 * ppOutputStream::indentedLevels, u' ') + u"{34} l"},
      {"line feeds inside a text are not indented", 1,
       [](ppOutputStream& s) {
         s.nl();
         s.write(u"g\nh");
         s.write(u"i");
       },
       u"\n    g\nhi"},
  };
  for (const row& r : rows) {
    recordingOutput out;
    ppOutputStream s(out, r.start);
    r.steps(s);
    EXPECT_EQ(out.text_, r.expected) << r.name;
  }
}

// A text budget lets through exactly its characters, indentation and line breaks included, and
// raises at the write that passes it.
TEST(ppOutputStreamTest, aTextBudgetStopsTheWriteThatPassesIt) {
  struct row {
    const char* name;
    std::size_t budget;
    std::u16string written; // before the budget was spent
    bool raised;
  };
  const row rows[] = {
      {"all of it fits", 9, u"ab\n    cd", false},
      {"one character short", 8, u"ab\n    c", true},
      {"inside the indentation", 4, u"ab\n ", true},
      {"nothing at all", 0, u"", true},
  };
  for (const row& r : rows) {
    recordingOutput out;
    ppOutputStream s(out, 1);
    s.setTextBudget(r.budget);
    bool raised = false;
    try {
      s.write(u"ab");
      s.nl();
      s.write(u"cd");
    } catch (const ppOutputStream::textBudgetSpent&) {
      raised = true;
    }
    EXPECT_EQ(raised, r.raised) << r.name;
    EXPECT_EQ(out.text_, r.written) << r.name;
    s.setTextBudget(std::nullopt);
    s.write(u"!");
    EXPECT_EQ(out.text_, r.written + u"!") << r.name;
  }
}

// The pieces hold the text in order, none longer than a piece, and no surrogate pair is cut
// between two of them, whether it came in one write or in two.
TEST(ppOutputStreamTest, chunkedOutputKeepsTheTextAndItsSurrogatePairs) {
  constexpr std::size_t piece = chunkedTextOutput::pieceCharacters;
  const std::u16string pair = u"\U0001F600";
  struct row {
    const char* name;
    std::vector<std::u16string> writes;
  };
  const row rows[] = {
      {"nothing", {}},
      {"exactly one piece", {std::u16string(piece, u'a')}},
      {"a pair across the edge in one write", {std::u16string(piece - 1, u'a') + pair + u"b"}},
      {"a pair across the edge in two writes",
       {std::u16string(piece - 1, u'a') + pair.substr(0, 1), pair.substr(1)}},
      {"many pieces in one write", {std::u16string(3 * piece + 5, u'c')}},
      {"pairs unit by unit after one character",
       [&] {
         std::vector<std::u16string> units = {u"a"};
         for (std::size_t i = 0; i < piece + 4; ++i) units.push_back(pair.substr(i % 2, 1));
         return units;
       }()},
  };
  for (const row& r : rows) {
    chunkedTextOutput out;
    std::u16string expected;
    for (const std::u16string& text : r.writes) {
      out.write(text);
      expected += text;
    }
    std::u16string collected;
    out.forEachPiece([&](std::u16string_view text) {
      EXPECT_FALSE(text.empty()) << r.name;
      EXPECT_LE(text.size(), piece) << r.name;
      EXPECT_FALSE(text.back() >= 0xD800 && text.back() <= 0xDBFF) << r.name;
      collected += text;
    });
    EXPECT_EQ(collected, expected) << r.name;
  }
}

TEST(ppOutputStreamTest, theLevelNeverGoesBelowZero) {
  recordingOutput out;
  ppOutputStream s(out);
  for (int i = 0; i < 3; ++i) s.incIndent();
  EXPECT_EQ(s._getIndentSize(), 3u);
  for (int i = 0; i < 3; ++i) s.decIndent();
  try {
    s.decIndent();
    ADD_FAILURE() << "no exception";
  } catch (const eTree::entityException& e) {
    EXPECT_EQ(e.className(), u"PrettyPrint/ppOutputStream");
    EXPECT_EQ(e.operation(), u"decIndent");
    EXPECT_EQ(e.description(), u"Negative indentation");
  }
  EXPECT_EQ(s._getIndentSize(), 0u);
  // The line break of decIndent_nl is written before the refusal.
  EXPECT_THROW(s.decIndent_nl(), eTree::entityException);
  EXPECT_EQ(out.text_, u"\n");
  EXPECT_EQ(s._getIndentSize(), 0u);
}

} // namespace
} // namespace cvx::compiler::PrettyPrint
