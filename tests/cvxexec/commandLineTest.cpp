// The image's command line: each row gives the loader's arguments and the line GetCommandLineW
// must answer, quoted by hand after the system's splitting rules.
#include "cvxexec/commandLine.h"

#include <gtest/gtest.h>

namespace cvx::exec {
namespace commandLineTest {

struct Case {
  std::vector<std::u16string> given;
  std::u16string line;
};

TEST(CommandLineTest, ArgumentsAreQuotedAsTheSystemSplitsThem) {
  const Case cases[] = {
      {{u"prog.exe"}, u"prog.exe"},
      {{u"my prog.exe", u"a"}, u"\"my prog.exe\" a"},
      {{u"p", u""}, u"p \"\""},
      {{u"p", u"a b", u"c"}, u"p \"a b\" c"},
      {{u"p", u"tab\there"}, u"p \"tab\there\""},
      {{u"p", u"say \"hi\""}, u"p \"say \\\"hi\\\"\""},
      // Backslashes stand as they are unless a quote follows them.
      {{u"p", u"C:\\dir\\"}, u"p C:\\dir\\"},
      {{u"p", u"a\\b c"}, u"p \"a\\b c\""},
      {{u"p", u"a b\\"}, u"p \"a b\\\\\""},
      {{u"p", u"a\\\"b"}, u"p \"a\\\\\\\"b\""},
      {{u"p", u"h\u00e9 \u20ac"}, u"p \"h\u00e9 \u20ac\""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(quoteCommandLine(cases[i].given), cases[i].line) << "row " << i;
}

} // namespace commandLineTest
} // namespace cvx::exec
