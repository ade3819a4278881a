// Reading edit scripts: malformed lines are refused with their line numbers, and texts are
// quoted back with their escapes.
#include "cvxedit/tool/editScript.h"

#include "cvxedit/tool/scriptRunner.h"

#include <gtest/gtest.h>
#include <sstream>

namespace cvx::edit::script {
namespace {

TEST(EditScript, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* source;
    int line;
  } cases[] = {
      {"load \"ab\"\nfrobnicate\n", 2},
      {"# comment\n\nload \"ab\n", 3},
      {"goto 1\n", 1},
      {"goto 1 x\n", 1},
      {"load ab\n", 1},
      {"load \"\\q\"\n", 1},
      {"load \"\\u12G4\"\n", 1},
      {"text\nrepeat -1 left\n", 2},
      {"char \"a\" \"b\"\n", 1},
      {"load \"\xff\"\n", 1},
      // Settings and rows are 32-bit; a number past that is refused, not wrapped.
      {"load \"a\"\ntabsize -2147483649\n", 2},
      {"goto 4294967297 1\n", 1},
      {"searchopts 1 1 1 2147483648\n", 1},
  };
  for (const Case& c : cases) {
    auto result = readScript(c.source);
    auto* error = std::get_if<ScriptError>(&result);
    ASSERT_NE(error, nullptr) << c.source;
    EXPECT_EQ(error->line, c.line) << c.source;
  }
}

TEST(EditScript, StringsKeepTheirEscapesBothWays) {
  auto result = readScript("load \"a\\n\\r\\t\\f\\\\\\\"\\u00e9\\u0001\xc3\xa9\"\n");
  auto* commands = std::get_if<std::vector<Command>>(&result);
  ASSERT_NE(commands, nullptr);
  ASSERT_EQ(commands->size(), 1u);
  EXPECT_EQ((*commands)[0].arguments[0].text, u"a\n\r\t\f\\\"\u00e9\u0001\u00e9");
  EXPECT_EQ(quoteText(u"a\n\r\t\f\\\"\u00e9\u0001\xd800"), "\"a\\n\\r\\t\\f\\\\\\\"\xc3\xa9\\u0001\\uD800\"");
}

TEST(EditScript, ErrorsPrintAndTheScriptGoesOn) {
  auto result = readScript("undo\nload \"x\"\ntext\n");
  std::ostringstream out;
  ScriptRunner(out).run(std::get<std::vector<Command>>(result));
  EXPECT_EQ(out.str(), "error 6904: Cannot perform Undo\ntext \"x\"\n");
}

} // namespace
} // namespace cvx::edit::script
