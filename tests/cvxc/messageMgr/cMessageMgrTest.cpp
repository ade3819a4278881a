// Tests of the parser's message callback: each operation records its diagnostic as an error at the
// given position; cEndCompilerPhase records nothing; the internal error does not raise.
#include "cvxc/Support/messageMgr/cMessageMgr.h"

#include "fakeSettings.h"

#include <functional>
#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

using namespace messageMgr::testing;

// One row of the table: call runs a single parser operation through the interface, while code and
// text are what the recorded diagnostic must then carry. The name ends up in the test's name, so
// it has to be unique and alphanumeric, as GoogleTest requires.
struct callbackCase {
  const char* name;
  std::function<void(cvx::cgen::cMessageMgr_interface&, const basicTypes::cursor&)> call;
  message::messageCode code;
  const char16_t* text;
};

class ParserCallback : public ::testing::TestWithParam<callbackCase> {
protected:
  void SetUp() override {
    // Diagnostics and counts live in messageMgr and not in the callback object, so leftovers from
    // an earlier test would break the checks for exactly one message and one error.
    messageMgr::reset();
    messageMgr::setSettings(settings);
  }
  // TearDown runs before the fixture's members are destroyed, so the shared state is cleared while
  // settings still exists.
  void TearDown() override { messageMgr::reset(); }
  fakeSettings settings;
};

TEST_P(ParserCallback, RecordsOneError) {
  const callbackCase& c = GetParam();
  const namedFile file(u"a.cvx");
  // The arguments are start line, start column, end line and end column. The four numbers are not
  // all equal, so a callback that passed on another position would fail the comparison below.
  const auto position = at(file, 2, 3, 2, 7);
  cMessageMgr callback;
  c.call(callback, position);
  const auto recorded = messageMgr::recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  // The severity is fixed here and not in the table: the internal error, too, must arrive as a
  // plain error and not as a fatal one.
  EXPECT_EQ(recorded[0].level, message::severity::error);
  EXPECT_EQ(recorded[0].code, c.code);
  EXPECT_EQ(recorded[0].text, c.text);
  EXPECT_EQ(recorded[0].position, position);
  EXPECT_EQ(messageMgr::_getErrorCount(), 1u);
}

using I = cvx::cgen::cMessageMgr_interface;
using C = basicTypes::cursor;

// Each row fixes the number and the full text, with arguments already inserted. In the character7
// row the value 7 must come out padded to four hexadecimal digits, as 0x0007.
INSTANTIATE_TEST_SUITE_P(
    Operations, ParserCallback,
    ::testing::Values(
        callbackCase{"internalError", [](I& m, const C& c) { m.cInternalError(c, u"bad state"); }, 98,
                     u"Internal error: bad state"},
        callbackCase{"syntaxError", [](I& m, const C& c) { m.cSyntaxError(c); }, 150, u"Syntax error"},
        callbackCase{"stackOverflow", [](I& m, const C& c) { m.cSyntaxErrorStackOverflow(c); }, 158,
                     u"Overflow during syntax parse"},
        callbackCase{"integral", [](I& m, const C& c) { m.cInvalidIntegralLiteral(c); }, 110,
                     u"Invalid integer literal format"},
        callbackCase{"floating", [](I& m, const C& c) { m.cInvalidFloatingPointLiteral(c); }, 111,
                     u"Invalid floating literal format"},
        callbackCase{"character", [](I& m, const C& c) { m.cInvalidCharacterLiteral(c); }, 112,
                     u"Invalid character literal format"},
        callbackCase{"tokenExpected", [](I& m, const C& c) { m.cTokenExpected(c, u"end implement"); }, 161,
                     u"Syntax error: 'end implement' is expected"},
        callbackCase{"escape", [](I& m, const C& c) { m.cInvalidEscapeSequence(c); }, 113,
                     u"Invalid escape sequence"},
        callbackCase{"literal", [](I& m, const C& c) { m.cNotTerminatedLiteral(c); }, 115,
                     u"Unterminated literal"},
        callbackCase{"comment", [](I& m, const C& c) { m.cNotTerminatedComment(c); }, 116,
                     u"Unexpected end of file - unterminated comment"},
        callbackCase{"character7", [](I& m, const C& c) { m.cNotExpectedCharacter(c, 7); }, 117,
                     u"Unexpected character with code 0x0007"},
        callbackCase{"endOfFile", [](I& m, const C& c) { m.cNotExpectedEndOfFile(c); }, 173,
                     u"Unexpected end of file"},
        callbackCase{"lowerCase", [](I& m, const C& c) { m.cLowerCaseIdentifierExpected(c, u"Abc"); }, 155,
                     u"The identifier 'Abc' must start with a lowercase letter"}),
    [](const auto& info) { return std::string(info.param.name); });

// This test has no fixture, so it resets the shared state itself. With nothing recorded the
// maximal severity must stay at information, the level that holds after a reset.
TEST(ParserCallbackEnd, EndCompilerPhaseRecordsNothing) {
  messageMgr::reset();
  cMessageMgr callback;
  callback.cEndCompilerPhase(basicTypes::_createPredefinedCursor());
  EXPECT_TRUE(messageMgr::recordedMessages().empty());
  EXPECT_EQ(messageMgr::_getErrorCount(), 0u);
  EXPECT_EQ(messageMgr::_getMaximalSeverity(), message::severity::information);
}

} // namespace
} // namespace cvx::compiler
