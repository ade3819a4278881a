// Tests of recording: severity adjustment by the /Warnings settings (a per-number setting raises but
// never lowers an error or a fatal error), counting, the highest severity and the driver's
// questions, see-also positions, and exceptions turned into fatal diagnostics.
#include "fakeSettings.h"
#include "platform/textFile.h"

#include <gtest/gtest.h>

namespace cvx::compiler::messageMgr {
namespace {

using namespace testing;
using message::severity;

// Drives the message manager through its free functions and reads back what it holds: the recorded
// messages, the highest severity and the error count. That state outlives a single test, so the
// fixture resets it on both sides and then connects its own settings. The manager refers to these
// settings and does not copy them, so a field changed later counts from the next call on. The last
// diagnostic stays open for see-also positions until another diagnostic or flush() closes it, yet
// recordedMessages() shows it without a flush.
class MessageMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset();
    setSettings(settings);
  }
  // Runs while settings and file still exist, so the manager is reset before the objects it may
  // refer to are destroyed.
  void TearDown() override { reset(); }
  fakeSettings settings;
  namedFile file{u"a.cvx"};
};

// --- Severity adjustment -------------------------------------------------------------------------

struct severityCase {
  const char* name;
  severity recorded;
  bool warningsAsErrors;
  // Setting for number 507 alone; nullopt leaves the number without an entry, so that only
  // warningsAsErrors can change the severity.
  std::optional<warningKind> kindOfNumber;
  severity expected;
};

// WithParamInterface adds GetParam but no second ::testing::Test base; TestWithParam would bring
// one in beside that of MessageMgrTest.
class SeverityAdjustment : public MessageMgrTest, public ::testing::WithParamInterface<severityCase> {};

TEST_P(SeverityAdjustment, RecordsTheAdjustedSeverity) {
  const severityCase& c = GetParam();
  settings.warningsAsErrors = c.warningsAsErrors;
  if (c.kindOfNumber) settings.kinds[507] = *c.kindOfNumber;
  // Shows that the lookup goes by number: if this entry were applied to c507, the rows that expect
  // a warning would end as errors.
  settings.kinds[150] = warningKind::aserror;                            // another number: never applies here
  addMessage(at(file, 1, 1), c.recorded, message::unusedvariable(u"X")); // c507
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, c.expected);
  EXPECT_EQ(_getMaximalSeverity(), c.expected);
  // A fatal error counts like an error here: both make toBeContinue() false and add one to the
  // error count, while warnings and information do neither.
  const bool failed = c.expected == severity::error || c.expected == severity::fatalerror;
  EXPECT_EQ(toBeContinue(), !failed);
  EXPECT_EQ(_getErrorCount(), failed ? 1u : 0u);
}

// The rows fix an order of precedence. Under warningsAsErrors a warning becomes an error unless
// its own number is set to aswarning; nowarning does not hold it back. Information is raised by
// its number's setting but not by warningsAsErrors. The first field becomes part of the test's
// name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, SeverityAdjustment,
    ::testing::Values(
        severityCase{"plainWarning", severity::warning, false, std::nullopt, severity::warning},
        severityCase{"warningsAsErrors", severity::warning, true, std::nullopt, severity::error},
        severityCase{"numberAsWarningUnderAsErrors", severity::warning, true, warningKind::aswarning,
                     severity::warning},
        severityCase{"numberAsError", severity::warning, false, warningKind::aserror, severity::error},
        severityCase{"numberOffStillRecorded", severity::warning, false, warningKind::nowarning,
                     severity::warning},
        severityCase{"numberOffUnderAsErrors", severity::warning, true, warningKind::nowarning,
                     severity::error},
        severityCase{"informationAsError", severity::information, false, warningKind::aserror,
                     severity::error},
        severityCase{"informationAsWarning", severity::information, false, warningKind::aswarning,
                     severity::warning},
        severityCase{"informationUnderAsErrors", severity::information, true, std::nullopt,
                     severity::information},
        severityCase{"errorAsErrorStays", severity::error, false, warningKind::aserror, severity::error},
        // A per-number setting never lowers: an error or fatal error stays what it is.
        severityCase{"errorAsWarningStaysError", severity::error, false, warningKind::aswarning,
                     severity::error},
        severityCase{"errorOffStaysError", severity::error, false, warningKind::nowarning, severity::error},
        severityCase{"fatalAsWarningStaysFatal", severity::fatalerror, false, warningKind::aswarning,
                     severity::fatalerror},
        severityCase{"fatalAsErrorStaysFatal", severity::fatalerror, true, warningKind::aserror,
                     severity::fatalerror}),
    [](const auto& info) { return std::string(info.param.name); });

// The setting for the number asks for a warning, but the diagnostic is recorded as an error and a
// setting cannot lower it, so both questions still answer false.
TEST_F(MessageMgrTest, ParserErrorSetAsWarningStillFailsTheUnit) {
  settings.kinds[150] = warningKind::aswarning;
  errorAndContinue(at(file, 1, 1), message::syntaxerror());
  EXPECT_FALSE(toBeContinue());
  EXPECT_FALSE(failIfError());
}

// --- Counters and questions ----------------------------------------------------------------------

TEST_F(MessageMgrTest, QuestionsFollowTheHighestSeverity) {
  EXPECT_TRUE(toBeContinue());
  EXPECT_TRUE(failIfError());
  EXPECT_TRUE(failIfFatalError());
  information(at(file, 1, 1), message::compilingfile(u"a.cvx"));
  warning(at(file, 1, 1), message::unusedvariable(u"X"));
  EXPECT_TRUE(toBeContinue());
  EXPECT_EQ(_getMaximalSeverity(), severity::warning);
  // Still 0 here, since information and warnings are not counted. The error that follows makes the
  // count 1, so asking with the older value reports an extra error.
  const std::uint32_t before = _getErrorCount();
  errorAndContinue(at(file, 2, 1), message::syntaxerror());
  EXPECT_FALSE(toBeContinue());
  EXPECT_FALSE(failIfError());
  EXPECT_TRUE(failIfFatalError());
  EXPECT_FALSE(toBeContinue_ifNoExtraErrors(before));
  // Taken again after the error, the count is 1 and becomes the new baseline: the next warning
  // leaves it at 1, and the fatal error after that makes it 2, so the same question then answers
  // false.
  const std::uint32_t afterError = _getErrorCount();
  warning(at(file, 3, 1), message::unusedvariable(u"Y")); // a warning does not count
  EXPECT_TRUE(toBeContinue_ifNoExtraErrors(afterError));
  fatalErrorWithCursor(at(file, 4, 1), message::filenotfound(u"b.cvx"));
  EXPECT_TRUE(failIfError()); // only exactly "error" fails it
  EXPECT_FALSE(failIfFatalError());
  EXPECT_EQ(_getErrorCount(), 2u);
  EXPECT_FALSE(toBeContinue_ifNoExtraErrors(afterError));
}

TEST_F(MessageMgrTest, MaximalSeverityIsSavedAndMerged) {
  errorAndContinueWithoutCursor(message::syntaxerror());
  // The call returns the severity it replaces, so a caller can start a section afresh and merge
  // the old value back later.
  EXPECT_EQ(_setMaximalSeverity(severity::information), severity::error);
  // An error has been recorded, yet the answer is true again: the question goes by the highest
  // severity, which was just set back, and not by the recorded messages.
  EXPECT_TRUE(toBeContinue());
  // Unlike _setMaximalSeverity this only raises: information becomes warning, then error, and the
  // final call with information leaves the error in place.
  updateMaximalSeverity(severity::warning);
  EXPECT_EQ(_getMaximalSeverity(), severity::warning);
  updateMaximalSeverity(severity::error);
  updateMaximalSeverity(severity::information);
  EXPECT_EQ(_getMaximalSeverity(), severity::error);
  EXPECT_EQ(_maxSeverity(severity::fatalerror, severity::warning), severity::fatalerror);
}

// --- See also ------------------------------------------------------------------------------------

TEST_F(MessageMgrTest, SeeAlsoKeepsDistinctPositionsInOrder) {
  const namedFile lib(u"lib.cvx");
  const namedFile libAgain(u"lib.cvx"); // another object: another file
  seeAlso(at(lib, 9, 9));               // given before the diagnostic: goes to the next one recorded
  errorAndContinue(at(file, 12, 5), message::syntaxerror());
  seeAlso(at(file, 12, 5));                       // the diagnostic's own position
  seeAlso(basicTypes::_createPredefinedCursor()); // no position
  seeAlso(at(lib, 3, 1));
  seeAlso(at(lib, 3, 1)); // twice
  seeAlso(at(lib, 40, 9));
  seeAlso(at(libAgain, 3, 1));
  seeAlso(at(lib, 3, 1, 3, 4)); // another end: another position
  flush();
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  // Eight positions were given and five remain. Dropped are the diagnostic's own 12:5, the
  // predefined cursor and the second 3:1 in lib; 9:9 comes first because it was given before the
  // diagnostic.
  const std::vector<cursor> expected = {at(lib, 9, 9), at(lib, 3, 1), at(lib, 40, 9), at(libAgain, 3, 1),
                                        at(lib, 3, 1, 3, 4)};
  EXPECT_EQ(recorded[0].seeAlso, expected);
}

// The second error closes the first one, so positions given after it go to the second. Position
// 1:1 in lib appears in both lists, which shows that duplicates are dropped within one diagnostic
// and not across them.
TEST_F(MessageMgrTest, EachDiagnosticGetsOnlyItsOwnSeeAlso) {
  const namedFile lib(u"lib.cvx");
  errorAndContinue(at(file, 1, 1), message::syntaxerror());
  seeAlso(at(lib, 1, 1));
  errorAndContinue(at(file, 2, 1), message::syntaxerror());
  seeAlso(at(lib, 2, 2));
  seeAlso(at(lib, 1, 1));
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].seeAlso, std::vector<cursor>{at(lib, 1, 1)});
  EXPECT_EQ(recorded[1].seeAlso, (std::vector<cursor>{at(lib, 2, 2), at(lib, 1, 1)}));
}

// With no diagnostic open, flush() has nothing to close and must leave the waiting position alone,
// so that the error recorded afterwards still receives it.
TEST_F(MessageMgrTest, FlushWithoutPendingKeepsGivenPositions) {
  const namedFile lib(u"lib.cvx");
  seeAlso(at(lib, 1, 1));
  flush();
  errorAndContinue(at(file, 1, 1), message::syntaxerror());
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].seeAlso, std::vector<cursor>{at(lib, 1, 1)});
}

// --- Warnings made only when kept ------------------------------------------------------------------

struct keptWarningCase {
  const char* name;
  // Bounds on how many diagnostics of each severity are kept. The severity after adjustment
  // decides which of the two applies, so a warning turned into an error is held against maxErrors.
  std::uint32_t maxWarnings;
  std::uint32_t maxErrors;
  bool warningsAsErrors;
  std::optional<warningKind> kindOfNumber; // the setting of c654
  std::vector<severity> before;            // diagnostics recorded first
  std::uint32_t made;                      // of the three warnings, those whose text is made
};

class WarningMadeWhenKept : public MessageMgrTest, public ::testing::WithParamInterface<keptWarningCase> {
protected:
  // What the lazy and the direct run are compared by. The numeric level and the see-also count are
  // part of each string, so a difference in either shows up as a difference in the text.
  struct outcome {
    std::vector<std::string> recorded; // "<level> c<code> <text> +<see-also count>"
    std::uint32_t errors;
    severity highest;
  };
  // The diagnostics before, then three unused-entity warnings (each with a see-also position),
  // made lazily or directly; what the manager holds afterwards.
  outcome record(bool lazily, std::uint32_t& made) {
    // Each test calls this method twice on one fixture, so the manager is reset here as well;
    // otherwise the second run would add its diagnostics to those of the first.
    reset();
    setSettings(settings);
    const keptWarningCase& c = GetParam();
    settings.maxWarnings = c.maxWarnings;
    settings.maxErrors = c.maxErrors;
    settings.warningsAsErrors = c.warningsAsErrors;
    if (c.kindOfNumber) settings.kinds[654] = *c.kindOfNumber;
    std::uint32_t line = 1;
    for (severity level : c.before) addMessage(at(file, line++, 1), level, message::syntaxerror());
    for (int i = 0; i < 3; ++i) {
      const cursor position = at(file, line++, 1);
      // Counts how often a text is really asked for. The names p0, p1 and p2 differ, so the
      // comparison also tells which of the three warnings were kept.
      const auto make = [&, i] {
        ++made;
        return message::unusedentity(u"local predicate", u"p" + std::u16string(1, u'0' + i));
      };
      if (lazily)
        warningMadeWhenKept(position, message::messageKind::unusedentity, make);
      else
        warning(position, make());
      // Given even if the warning before it was not kept. A position that then slipped onto
      // another diagnostic in only one of the two runs would change that diagnostic's see-also
      // count.
      seeAlso(at(file, 90 + i, 1));
    }
    flush();
    outcome result{{}, _getErrorCount(), _getMaximalSeverity()};
    for (const message::msg& m : recordedMessages())
      result.recorded.push_back(std::to_string(static_cast<int>(m.level)) + " c" + std::to_string(m.code) +
                                " " + std::string(m.text.begin(), m.text.end()) + " +" +
                                std::to_string(m.seeAlso.size()));
    return result;
  }
};

// Both runs must leave the manager in the same state; only the number of texts made may differ.
// The direct run makes all three, because make() is evaluated as an argument before warning() can
// decide anything.
TEST_P(WarningMadeWhenKept, RecordsWhatWarningRecordsAndMakesOnlyTheKeptTexts) {
  std::uint32_t madeLazily = 0;
  std::uint32_t madeDirectly = 0;
  const outcome lazy = record(true, madeLazily);
  const outcome direct = record(false, madeDirectly);
  EXPECT_EQ(lazy.recorded, direct.recorded);
  EXPECT_EQ(lazy.errors, direct.errors);
  EXPECT_EQ(lazy.highest, direct.highest);
  EXPECT_EQ(madeLazily, GetParam().made);
  EXPECT_EQ(madeDirectly, 3u);
}

constexpr severity W = severity::warning;
constexpr severity E = severity::error;

// The last value is the bound for the warnings' final severity, less the earlier diagnostics of
// that severity, held between 0 and 3. In asErrorsUseTheErrorBound the two earlier warnings are
// errors too, so 3 - 2 leaves 1. In pendingErrorDoesNotCount the error does not use up the
// warnings' bound, so 2 - 1 leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarningMadeWhenKept,
    ::testing::Values(keptWarningCase{"allKept", 100, 20, false, {}, {W, E}, 3},
                      keptWarningCase{"boundReachedByThePendingOne", 2, 20, false, {}, {W}, 1},
                      keptWarningCase{"boundReachedBefore", 2, 20, false, {}, {W, W, E}, 0},
                      keptWarningCase{"pendingErrorDoesNotCount", 2, 20, false, {}, {W, E}, 1},
                      keptWarningCase{"asErrorsUseTheErrorBound", 1, 3, true, {}, {W, W}, 1},
                      keptWarningCase{"numberSetAsError", 100, 2, false, warningKind::aserror, {E}, 1},
                      keptWarningCase{
                          "numberSetAsWarningDespiteAsErrors", 2, 1, true, warningKind::aswarning, {}, 2},
                      keptWarningCase{"switchedOffStillKept", 100, 20, false, warningKind::nowarning, {}, 3},
                      keptWarningCase{"noWarningsKept", 0, 20, false, {}, {}, 0}),
    [](const ::testing::TestParamInfo<keptWarningCase>& info) { return std::string(info.param.name); });

// --- Fatal and internal errors, exceptions --------------------------------------------------------

TEST_F(MessageMgrTest, InternalErrorRecordsAndRaises) {
  try {
    // The values are joined without separators, numbers in decimal: "abc", 42, "-" and 7 give
    // "abc42-7". The exception carries just this text, while the recorded message puts "Internal
    // error: " in front of it.
    internalError(at(file, 3, 4), u"abc", 42, u"-", 7u);
    // Reached only if internalError returned; the diagnostic alone is not enough, the call must
    // also raise.
    FAIL();
  } catch (const fatalException& e) {
    EXPECT_EQ(e.text(), u"abc42-7");
  }
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, severity::fatalerror);
  EXPECT_EQ(recorded[0].code, 98u);
  EXPECT_EQ(recorded[0].text, u"Internal error: abc42-7");
  EXPECT_EQ(recorded[0].position, at(file, 3, 4));
}

// The format follows the printf style: %08X turns 0x1F into 0000001F. A format without values is
// used as it stands. The second call is recorded after the first, so a fatal error does not stop
// recording.
TEST_F(MessageMgrTest, InternalErrorfFormats) {
  EXPECT_THROW(internalErrorf(at(file, 1, 1), u"%s_%08X", u"n", 0x1Fu), fatalException);
  EXPECT_EQ(recordedMessages().at(0).text, u"Internal error: n_0000001F");
  EXPECT_THROW(internalErrorf(at(file, 1, 1), u"no values"), fatalException);
  EXPECT_EQ(recordedMessages().at(1).text, u"Internal error: no values");
}

TEST_F(MessageMgrTest, SystemErrorRecordsAtTheCurrentPositionAndRaises) {
  // Neither call below passes a position, so both diagnostics must take this one from the
  // settings.
  settings.programCursor = at(file, 8, 2);
  EXPECT_THROW(systemError(message::filenotfound(u"x.cvx")), fatalException);
  // Unlike systemError this call returns to its caller; an exception from it would end the test
  // here.
  fatalError(message::syntaxerror());
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].position, at(file, 8, 2));
  EXPECT_EQ(recorded[0].level, severity::fatalerror);
  EXPECT_EQ(recorded[1].position, at(file, 8, 2));
}

TEST_F(MessageMgrTest, NotImplementedNamesClassAndPredicate) {
  // Returns instead of raising and records an error, not a fatal error. The text is put together
  // as class::predicate, followed by the remark.
  notImplemented(u"compiler/compiler", u"phase", at(file, 1, 1), u"later");
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, severity::error);
  EXPECT_EQ(recorded[0].code, 998u);
  EXPECT_EQ(recorded[0].text, u"Not implemented: compiler/compiler::phase: later");
}

// The file name and the system message are taken from the exception, the operation is not: Write
// goes in and 'Open' is expected in the text.
TEST_F(MessageMgrTest, FileErrorBecomesFatalFileErrorWithOpen) {
  exceptionHandler(
      std::make_exception_ptr(platform::fileError(u"out.lst", u"Write", u"No space left on device")));
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, severity::fatalerror);
  EXPECT_EQ(recorded[0].code, 25u);
  EXPECT_TRUE(basicTypes::isPredefinedCursor(recorded[0].position));
  EXPECT_EQ(recorded[0].text, u"Error during the file operation. File name: 'out.lst'. Operation: 'Open'. "
                              u"System message: No space left on device");
}

TEST_F(MessageMgrTest, OtherExceptionsGoThroughTheHandler) {
  // No handler has been set yet, so the exception's own text "x" is not used and a fixed message
  // with code 98 takes its place.
  exceptionHandler(std::make_exception_ptr(std::runtime_error("x")));
  // The handler's message is recorded as it is returned, which is where code 99 comes from. A
  // fatalException goes to the handler like other exceptions.
  setFatalErrorHandler([](std::exception_ptr) { return message::internalerrorwithdumpfile(u"a.dump"); });
  exceptionHandler(std::make_exception_ptr(fatalException()));
  // A handler that raises must not let its exception out of exceptionHandler; the diagnostic is
  // then an internal error with code 98. The value 42 shows that the thrown object need not derive
  // from std::exception.
  setFatalErrorHandler(
      [](std::exception_ptr) -> message::message { throw std::logic_error("broken handler"); });
  exceptionHandler(std::make_exception_ptr(42));
  // A null pointer holds no exception and records nothing, which is why four calls leave three
  // diagnostics.
  exceptionHandler(nullptr);
  const auto recorded = recordedMessages();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].text, u"Internal error: Fatal error, but no fatal error handler");
  EXPECT_EQ(recorded[1].code, 99u);
  EXPECT_EQ(recorded[1].text, u"Internal error, dump file was stored to 'a.dump'");
  EXPECT_EQ(recorded[2].code, 98u);
  for (const auto& m : recorded) {
    EXPECT_EQ(m.level, severity::fatalerror);
    EXPECT_TRUE(basicTypes::isPredefinedCursor(m.position));
  }
  EXPECT_FALSE(failIfFatalError());
}

// The longer text, with the main source name from the settings, is chosen when the diagnostic is
// made. Turning koy off afterwards does not change the first message, although it is read back
// later.
TEST_F(MessageMgrTest, ListingTemplateWhileTheListingIsOn) {
  settings.koy = true;
  errorAndContinue(at(file, 1, 1), message::domainnotfound(u"d"));
  settings.koy = false;
  errorAndContinue(at(file, 1, 1), message::domainnotfound(u"d"));
  const auto recorded = recordedMessages();
  EXPECT_EQ(recorded.at(0).text, u"Unknown domain/interface 'd' in pack 'main.cvx'");
  EXPECT_EQ(recorded.at(1).text, u"Unknown domain/interface 'd'");
}

} // namespace
} // namespace cvx::compiler::messageMgr
