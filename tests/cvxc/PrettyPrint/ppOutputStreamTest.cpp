// The indenting output stream: where blanks appear after line breaks, which level counts, and
// the refused negative level.
#include "cvxc/PrettyPrint/ppOutputStream.h"

#include "cvxc/eTree/entityException.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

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
