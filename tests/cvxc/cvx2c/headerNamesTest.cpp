// Header file names and indentation texts.
#include "cvxc/cvx2c/headerNames.h"

#include "cvxc/cvx2c/headerText.h"

#include <gtest/gtest.h>

namespace cvx::compiler::cvx2c {
namespace {

// The expected name is the source's file name with its extension, each namespace followed by "$",
// the scope, then the kind; the source's own folder is dropped whether it ends in a backslash, a
// slash or a drive colon.
TEST(HeaderNames, FileNameOfAScope) {
  struct {
    // An empty directory gives a bare file name; any other gets a backslash added even if it ends
    // in one, so the third case expects two in a row.
    std::u16string directory, source;
    std::vector<std::u16string> namespaces;
    std::u16string scope;
    bool isInterface;
    std::u16string expected;
  } const cases[] = {
      {u"C:\\hdr",
       u"C:\\src\\shape.cvh",
       {u"geo"},
       u"shape",
       true,
       u"C:\\hdr\\shape.cvh.geo$shape.interface.hpp"},
      {u"",
       u"D:\\proj\\shapeFactory.cvh",
       {},
       u"shapeFactory",
       false,
       u"shapeFactory.cvh.shapeFactory.class.hpp"},
      {u"hdr\\", u"t.cvx", {}, u"x", false, u"hdr\\\\t.cvx.x.class.hpp"},
      {u"hdr", u"src/lib/t.cvx", {u"a", u"b"}, u"x", true, u"hdr\\t.cvx.a$b$x.interface.hpp"},
      {u"", u"C:t.cvx", {}, u"x", false, u"t.cvx.x.class.hpp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(headerFileName(c.directory, c.source, c.namespaces, c.scope, c.isInterface), c.expected)
        << std::string(c.expected.begin(), c.expected.end());
}

TEST(HeaderNames, ScopeNames) {
  EXPECT_EQ(shortScopeName(u"shapeDrawer", true), u"shapeDrawer_interface");
  EXPECT_EQ(longScopeName({u"a", u"b"}, u"tool", false), u"a::b::tool_class");
  EXPECT_EQ(longScopeName({}, u"tool", false), u"tool_class");
}

TEST(HeaderText, IndentationIsOneTabPerLevel) {
  EXPECT_EQ(_getIdent(0), u"");
  EXPECT_EQ(_getIdent(9), std::u16string(9, u'\t'));
  headerText out;
  out.incIdent();
  out.incIdent();
  out.writeLn(u"x");
  out.decIdent();
  // An empty line still gets its indentation: one level is left here, hence the tab before the
  // last CR LF.
  out.writeLn();
  EXPECT_EQ(out.text(), u"\t\tx\r\n\t\r\n");
  // Deep levels are written in full, not cut at any width.
  for (unsigned level : {0u, 1u, 7u, 8u, 9u, 30u}) {
    headerText deep;
    for (unsigned i = 0; i < level; ++i) deep.incIdent();
    deep.writeLn(u"x");
    EXPECT_EQ(deep.text(), std::u16string(level, u'\t') + u"x\r\n") << "level " << level;
  }
}

// The header's text grows from pieces of every length, single units and indentations among them,
// and keeps all of it; emptied, it takes a new text in the same storage.
TEST(HeaderText, TextKeepsEveryPieceWhileItGrows) {
  textBuffer text;
  for (int round = 0; round < 2; ++round) {
    // In the second round the buffer still holds the first round's text, so anything clear() left
    // behind would show in the comparison.
    text.clear();
    std::u16string expected;
    // 41 is prime, so steps of 7 (0, 7, 14, 21, 28, 35, 1, ...) reach every length from 0 to 40
    // before one repeats.
    for (std::size_t length = 0; expected.size() < 20000; length = (length + 7) % 41) {
      const std::u16string piece(length, static_cast<char16_t>(u'a' + expected.size() % 26));
      text += piece;
      text += u'\n';
      // The indentation runs from 0 to 10 tabs; a piece of 40 units is followed by 7.
      text += indentation{static_cast<unsigned>(length % 11)};
      expected += piece;
      expected += u'\n';
      expected += std::u16string(length % 11, u'\t');
    }
    ASSERT_EQ(text.view(), expected) << "round " << round;
  }
}

} // namespace
} // namespace cvx::compiler::cvx2c
