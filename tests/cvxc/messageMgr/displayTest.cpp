// Tests of the display: the line format with and without position, indented "See also" lines,
// recording order, the error and warning limits, switched-off warnings, the development
// environment's listing, a switched-off listing, colour only on terminals, and the source excerpt.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/inputSourceFile/inputSourceFile.h"
#include "fakeSettings.h"
#include "platform/paths.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace cvx::compiler::messageMgr {
namespace {

using namespace testing;
using message::severity;

// Base for the display tests. A test records diagnostics through the free functions of messageMgr,
// then calls display() and compares the whole text. The manager follows later changes to settings,
// so a test can adjust limits and switches after SetUp, provided it does so before it records.
class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    reset();
    setSettings(settings);
  }
  void TearDown() override { reset(); }
  // Runs one display into a collecting output and returns the text as UTF-8. The run also clears
  // the recorded diagnostics, so a second call returns just what was recorded in between. The
  // terminal flag tells the output whether to pose as a terminal, which decides about colour.
  std::string display(bool terminal = false) {
    collectingOutput out(terminal);
    displayMessagesAndClear(out, settings);
    return out.utf8();
  }
  fakeSettings settings;
  // The first argument is the full path and the second the name shown in messages, which is why
  // the expected lines start with proj.cvx and not with the Z: path.
  namedFile proj{u"Z:\\work\\proj.cvx", u"proj.cvx"};
  namedFile lib{u"lib.cvx"};
};

// Both seeAlso calls attach to the error recorded before them. Their lines are indented by eight
// spaces and carry neither severity nor number, and just the start of a range is printed: 12,5 to
// 12,9 appears as (12,5).
TEST_F(DisplayTest, LineWithSeeAlso) {
  errorAndContinue(at(proj, 12, 5, 12, 9), message::syntaxerror());
  seeAlso(at(lib, 3, 1));
  seeAlso(at(lib, 40, 9));
  EXPECT_EQ(display(), "proj.cvx(12,5) : error c150: Syntax error\n"
                       "        lib.cvx(3,1) : See also\n"
                       "        lib.cvx(40,9) : See also\n");
}

// The severity word comes from the recording function and not from the message, so fileerror is
// shown as fatal here. A predefined cursor or a call without cursor drops the position prefix, and
// numbers are padded to three digits, so 25 becomes c025.
TEST_F(DisplayTest, EachSeverityAndNumberForm) {
  information(at(proj, 1, 1), message::compilingfile(u"proj.cvx"));
  warning(at(proj, 2, 3), message::unusedvariable(u"X"));
  fatalErrorWithCursor(basicTypes::_createPredefinedCursor(), message::fileerror(u"a", u"Open", u"gone"));
  errorAndContinueWithoutCursor(message::notimplemented(u"x"));
  EXPECT_EQ(display(), "proj.cvx(1,1) : information c995: Compiling file 'proj.cvx'\n"
                       "proj.cvx(2,3) : warning c507: Unused variable: 'X'\n"
                       "fatal c025: Error during the file operation. File name: 'a'. Operation: 'Open'. "
                       "System message: gone\n"
                       "error c998: Not implemented: x\n");
}

TEST_F(DisplayTest, RecordingOrderAndClearing) {
  errorAndContinue(at(proj, 9, 1), message::syntaxerror());
  errorAndContinue(at(lib, 1, 1), message::unexpectedendoffile());
  warning(at(proj, 2, 1), message::unusedvariable(u"X"));
  EXPECT_EQ(display(), "proj.cvx(9,1) : error c150: Syntax error\n"
                       "lib.cvx(1,1) : error c173: Unexpected end of file\n"
                       "proj.cvx(2,1) : warning c507: Unused variable: 'X'\n");
  // Displaying resets the error count together with the list, while the maximal severity survives.
  // Code that needs the number of errors has to read it before the display.
  EXPECT_EQ(_getErrorCount(), 0u);
  EXPECT_EQ(_getMaximalSeverity(), severity::error); // kept for the exit code
  EXPECT_TRUE(recordedMessages().empty());
  EXPECT_EQ(display(), "");
}

// One row of filter settings with the exact listing they must produce from the fixed sequence of
// eight diagnostics in the test below.
struct limitCase {
  const char* name;
  std::uint32_t maxErrors;
  std::uint32_t maxWarnings;
  bool warningsOff;
  bool warning2Off; // number 507 switched off
  const char* expected;
};

// Joins the DisplayTest fixture with a parameter, so the rows reuse its SetUp, files and display()
// helper.
class DisplayLimits : public DisplayTest, public ::testing::WithParamInterface<limitCase> {};

// Three errors (c150), two warnings c507 and one c654, one information and one fatal error.
TEST_P(DisplayLimits, ShowOnlyWhatPassesTheFilters) {
  const limitCase& c = GetParam();
  // The filters are set before the first diagnostic because the limits already take effect while
  // recording, not just in the display.
  settings.maxErrors = c.maxErrors;
  settings.maxWarnings = c.maxWarnings;
  settings.warningsOff = c.warningsOff;
  if (c.warning2Off) settings.kinds[507] = warningKind::nowarning;
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  warning(at(proj, 2, 1), message::unusedvariable(u"A"));
  errorAndContinue(at(proj, 3, 1), message::syntaxerror());
  // This warning has number 654, so it tells switching off number 507 apart from switching off
  // warnings altogether.
  warning(at(proj, 4, 1), message::unusedentity(u"predicate", u"p"));
  information(at(proj, 5, 1), message::includeinformation(u"x.cvh"));
  errorAndContinue(at(proj, 6, 1), message::syntaxerror());
  warning(at(proj, 7, 1), message::unusedvariable(u"B"));
  fatalErrorWithCursor(at(proj, 8, 1), message::filenotfound(u"y"));
  EXPECT_EQ(display(), c.expected);
  EXPECT_EQ(_getMaximalSeverity(), severity::fatalerror); // hidden diagnostics still count
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayLimits,
    ::testing::Values(limitCase{"noLimits", 20, 100, false, false,
                                "proj.cvx(1,1) : error c150: Syntax error\n"
                                "proj.cvx(2,1) : warning c507: Unused variable: 'A'\n"
                                "proj.cvx(3,1) : error c150: Syntax error\n"
                                "proj.cvx(4,1) : warning c654: Unused predicate 'p'\n"
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(6,1) : error c150: Syntax error\n"
                                "proj.cvx(7,1) : warning c507: Unused variable: 'B'\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"},
                      limitCase{"twoErrorsOneWarning", 2, 1, false, false,
                                "proj.cvx(1,1) : error c150: Syntax error\n"
                                "proj.cvx(2,1) : warning c507: Unused variable: 'A'\n"
                                "proj.cvx(3,1) : error c150: Syntax error\n"
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"},
                      limitCase{"zeroLimits", 0, 0, false, false,
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"},
                      limitCase{"allWarningsOff", 20, 100, true, false,
                                "proj.cvx(1,1) : error c150: Syntax error\n"
                                "proj.cvx(3,1) : error c150: Syntax error\n"
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(6,1) : error c150: Syntax error\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"},
                      // A switched-off warning still takes its place in the warning limit.
                      limitCase{"offWarningUsesTheLimit", 20, 1, false, true,
                                "proj.cvx(1,1) : error c150: Syntax error\n"
                                "proj.cvx(3,1) : error c150: Syntax error\n"
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(6,1) : error c150: Syntax error\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"},
                      limitCase{"oneNumberOff", 20, 100, false, true,
                                "proj.cvx(1,1) : error c150: Syntax error\n"
                                "proj.cvx(3,1) : error c150: Syntax error\n"
                                "proj.cvx(4,1) : warning c654: Unused predicate 'p'\n"
                                "proj.cvx(5,1) : information c175: Include the file 'x.cvh'\n"
                                "proj.cvx(6,1) : error c150: Syntax error\n"
                                "proj.cvx(8,1) : fatal c100: The file 'y' is not found\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, LimitsCountPerDisplayRun) {
  settings.maxErrors = 1;
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  errorAndContinue(at(proj, 2, 1), message::syntaxerror());
  EXPECT_EQ(display(), "proj.cvx(1,1) : error c150: Syntax error\n");
  errorAndContinue(at(proj, 3, 1), message::syntaxerror());
  EXPECT_EQ(display(), "proj.cvx(3,1) : error c150: Syntax error\n");
}

// Diagnostics that the display would drop are counted and not kept: a flood of them costs no
// memory, and the display and the error count stay as they were.
TEST_F(DisplayTest, DiagnosticsBeyondTheLimitsAreCountedNotKept) {
  settings.maxErrors = 2;
  settings.maxWarnings = 1;
  for (std::uint32_t line = 1; line <= 1000; ++line) {
    errorAndContinue(at(proj, line, 1), message::syntaxerror());
    // The same message is recorded as a warning here, so it takes a place in the warning limit and
    // does not add to the error count of 1000.
    warning(at(proj, line, 2), message::syntaxerror());
  }
  flush();
  EXPECT_EQ(recordedMessages().size(), 3u);
  EXPECT_EQ(_getErrorCount(), 1000u);
  EXPECT_EQ(display(), "proj.cvx(1,1) : error c150: Syntax error\n"
                       "proj.cvx(1,2) : warning c150: Syntax error\n"
                       "proj.cvx(2,1) : error c150: Syntax error\n");
  // The next display run has its own limits.
  errorAndContinue(at(proj, 5, 1), message::syntaxerror());
  EXPECT_EQ(display(), "proj.cvx(5,1) : error c150: Syntax error\n");
}

// With koy set, diagnostics go to the settings object as entries and nothing is written to the
// output. The switched-off listing does not hold them back, but the warning limit still applies,
// so the warning for B is missing.
TEST_F(DisplayTest, DevelopmentListingTakesTheDiagnosticsInstead) {
  settings.koy = true;
  settings.listingNone = true;
  settings.maxWarnings = 1;
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  seeAlso(at(lib, 1, 1));
  warning(at(proj, 2, 1), message::unusedvariable(u"A"));
  warning(at(proj, 3, 1), message::unusedvariable(u"B")); // over the limit
  information(at(proj, 4, 1), message::includeinformation(u"x"));
  fatalErrorWithCursor(at(proj, 5, 1), message::syntaxerror());
  EXPECT_EQ(display(), "");
  // The number after the plus sign is how many See also positions belong to the entry: one for the
  // first error, none for the others.
  const std::vector<std::u16string> expected = {
      u"error c150 Syntax error +1", u"warning c507 Unused variable: 'A' +0",
      u"information c175 Include the file 'x' +0", u"fatal c150 Syntax error +0"};
  EXPECT_EQ(settings.koyEntries, expected);
}

// Switching the listing off hides the text and nothing else. The error still counts, so
// toBeContinue() is false even after the display has cleared the list.
TEST_F(DisplayTest, SwitchedOffListingWritesNothing) {
  settings.listingNone = true;
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  EXPECT_EQ(display(), "");
  EXPECT_FALSE(toBeContinue());
}

// The collecting output shows colour changes as <red> and </red>. The red part runs from the
// severity word through the blank after the colon, for errors and fatal errors alike, and leaves
// out the position, the message text and warnings. The last check repeats an error on an output
// that is no terminal and expects no markers.
TEST_F(DisplayTest, ColourOnlyAroundTheSeverityOfErrorsOnATerminal) {
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  warning(at(proj, 2, 1), message::unusedvariable(u"A"));
  fatalErrorWithCursor(basicTypes::_createPredefinedCursor(), message::syntaxerror());
  EXPECT_EQ(display(true), "proj.cvx(1,1) : <red>error c150: </red>Syntax error\n"
                           "proj.cvx(2,1) : warning c507: Unused variable: 'A'\n"
                           "<red>fatal c150: </red>Syntax error\n");
  errorAndContinue(at(proj, 1, 1), message::syntaxerror());
  EXPECT_EQ(display(false), "proj.cvx(1,1) : error c150: Syntax error\n");
}

// --- Source excerpt (/Listing:ERRORTEXT) --------------------------------------------------------

class ExcerptTest : public DisplayTest {
protected:
  // The base SetUp runs first, since it resets the manager and installs the settings. The excerpt
  // needs a real file on disk, and each test gets a fresh one, so tests may overwrite it.
  void SetUp() override {
    DisplayTest::SetUp();
    // mkstemp replaces the six X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/cvxcExcerptXXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = pattern;
    // Binary mode keeps the line ends exactly as written, with CR LF on the first line and none on
    // the last. The temporary stream is closed at the end of this statement, so the content is on
    // disk before a test reads it.
    std::ofstream(path_, std::ios::binary) << "first line\r\n"         // 1
                                           << "0123456789abcdefghij\n" // 2: 20 characters
                                           << "abcdef\n"               // 3: 6 characters
                                           << "line four\n"            // 4
                                           << "\n"                     // 5: empty
                                           << "last";                  // 6: no line end
    // The object reads the temporary file but shows itself as src.cvx, which keeps the random file
    // name out of the expected texts.
    source_ = std::make_unique<namedFile>(platform::compilerPath(path_), u"src.cvx");
    settings.errorText = true;
  }
  void TearDown() override {
    // The compiler state is reset as well because the redirection test installs its own options
    // there, which would otherwise reach later tests. The base TearDown comes last, mirroring
    // SetUp.
    std::remove(path_.c_str());
    compilerState::reset();
    DisplayTest::TearDown();
  }
  // Records one error over the given range and displays it at once. As the display clears the
  // list, successive calls in one test do not affect each other.
  std::string errorAt(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    errorAndContinue(at(*source_, l1, c1, l2, c2), message::syntaxerror());
    return display();
  }
  std::string path_;
  std::unique_ptr<namedFile> source_;
};

// Columns count from 1 and the end column is exclusive: 5 to 9 gives four blanks and 9 - 5 = 4
// tildes. On the six-character line the same range is cut to columns 5 and 6, so two tildes
// remain. An empty range still prints its marker line, holding just the blanks. The CR of the
// first line is not part of the shown text, and the last line needs no line end.
TEST_F(ExcerptTest, OneLineRanges) {
  EXPECT_EQ(errorAt(2, 5, 2, 9), "0123456789abcdefghij\n    ~~~~\nsrc.cvx(2,5) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(3, 5, 3, 9), "abcdef\n    ~~\nsrc.cvx(3,5) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(2, 3, 2, 3), "0123456789abcdefghij\n  \nsrc.cvx(2,3) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(1, 1, 1, 6), "first line\n~~~~~\nsrc.cvx(1,1) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(6, 1, 6, 5), "last\n~~~~\nsrc.cvx(6,1) : error c150: Syntax error\n");
  // An end before the start on one line gives no tilde rather than a negative width.
  EXPECT_EQ(errorAt(2, 9, 2, 5), "0123456789abcdefghij\n        \nsrc.cvx(2,9) : error c150: Syntax error\n");
}

TEST_F(ExcerptTest, SeveralLines) {
  // Tildes run to each line's last character; the empty line gets an empty marker line.
  EXPECT_EQ(errorAt(3, 3, 5, 1),
            "abcdef\n  ~~~~\nline four\n~~~~~~~~~\n\n\nsrc.cvx(3,3) : error c150: Syntax error\n");
  // The first line is marked from column 6 to its ninth and last character, which gives four
  // tildes. The last line is marked from column 1 up to but not including column 3, which gives
  // two.
  EXPECT_EQ(errorAt(4, 6, 6, 3),
            "line four\n     ~~~~\n\n\nlast\n~~\nsrc.cvx(4,6) : error c150: Syntax error\n");
}

// Lines end where the lexer ends them, a carriage return on its own included: the excerpt shows
// the line the position names.
TEST_F(ExcerptTest, LoneCarriageReturnEndsALine) {
  std::ofstream(path_, std::ios::binary) << "one\rtwo\r\nthree\n\rfive\r";
  EXPECT_EQ(errorAt(2, 1, 2, 4), "two\n~~~\nsrc.cvx(2,1) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(3, 2, 3, 4), "three\n ~~\nsrc.cvx(3,2) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(5, 1, 5, 5), "five\n~~~~\nsrc.cvx(5,1) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(1, 1, 2, 2), "one\n~~~\ntwo\n~\nsrc.cvx(1,1) : error c150: Syntax error\n");
}

// The eight blanks of indentation apply to the See also line itself. Its source line and tildes
// stay at the left edge, as indenting just one of them would shift the marks against the text.
TEST_F(ExcerptTest, SeeAlsoExcerptIsUnindented) {
  errorAndContinue(at(*source_, 3, 1, 3, 3), message::syntaxerror());
  seeAlso(at(*source_, 4, 1, 4, 5));
  EXPECT_EQ(display(), "abcdef\n~~\nsrc.cvx(3,1) : error c150: Syntax error\n"
                       "line four\n~~~~\n        src.cvx(4,1) : See also\n");
}

TEST_F(ExcerptTest, ChangedOrMissingSourceStillPrintsTheDiagnostic) {
  // Positions beyond the text's end or columns beyond a line's end print what exists.
  EXPECT_EQ(errorAt(9, 1, 9, 4), "src.cvx(9,1) : error c150: Syntax error\n");
  // The start column 12 lies beyond the six characters, so the marker line has 11 blanks and no
  // tilde.
  EXPECT_EQ(errorAt(3, 12, 3, 14), "abcdef\n           \nsrc.cvx(3,12) : error c150: Syntax error\n");
  // Neither this path nor that of proj can be read here. Both diagnostics must still appear, each
  // without an excerpt.
  const namedFile missing(u"Z:\\no\\such\\dir\\gone.cvx", u"gone.cvx");
  errorAndContinue(at(missing, 1, 1, 1, 3), message::syntaxerror());
  errorAndContinue(at(proj, 2, 2), message::syntaxerror());
  EXPECT_EQ(display(),
            "gone.cvx(1,1) : error c150: Syntax error\nproj.cvx(2,2) : error c150: Syntax error\n");
}

// The excerpt shows the text the compile read: the source object's own reading, which follows the
// options' redirection; a redirection target that can no longer be read leaves the excerpt out.
TEST_F(ExcerptTest, ClampedLineHasNoExcerpt) {
  // The source has six lines; line 1048574 is where every later line is clamped to.
  std::ofstream(path_, std::ios::binary) << std::string(1048580, '\n');
  // The file does have a line with this number, yet no excerpt may be shown, because the position
  // may stand for a later line. One line earlier the number is exact again, and the empty line is
  // printed with its empty marker.
  EXPECT_EQ(errorAt(1048574, 1, 1048574, 2), "src.cvx(1048574,1) : error c150: Syntax error\n");
  EXPECT_EQ(errorAt(1048573, 1, 1048573, 1), "\n\nsrc.cvx(1048573,1) : error c150: Syntax error\n");
}

TEST_F(ExcerptTest, ExcerptFollowsTheRedirection) {
  // A decoy with different text under the path the source object is given. If the excerpt were
  // read from here, its second line would show up in the result.
  const std::string shownPath = path_ + ".shown";
  std::ofstream(shownPath, std::ios::binary) << "not what was compiled\n"
                                             << "nor this line either\n";
  const std::u16string shown = platform::compilerPath(shownPath);
  const std::u16string missingTarget = platform::compilerPath(path_ + ".gone");
  auto options = compilerOptions::_newDefault();
  options->mutableState().values.redirects.push_back({shown, platform::compilerPath(path_)});
  compilerState::initiate(std::move(options));
  // The real source class is used instead of namedFile, because its reading is what consults the
  // options installed above.
  const inputSourceFile redirected(shown, u"shown.cvx");
  errorAndContinue(at(redirected, 2, 5, 2, 9), message::syntaxerror());
  EXPECT_EQ(display(), "0123456789abcdefghij\n    ~~~~\nshown.cvx(2,5) : error c150: Syntax error\n");

  auto broken = compilerOptions::_newDefault();
  broken->mutableState().values.redirects.push_back({shown, missingTarget});
  // Replaces the options while the same source object stays in use. The next display run reads it
  // again and now meets the missing target, so the excerpt is left out. The error in source_
  // recorded after it must still get its own.
  compilerState::initiate(std::move(broken));
  errorAndContinue(at(redirected, 2, 5, 2, 9), message::syntaxerror());
  errorAndContinue(at(*source_, 1, 1, 1, 6), message::syntaxerror());
  EXPECT_EQ(display(), "shown.cvx(2,5) : error c150: Syntax error\n"
                       "first line\n~~~~~\nsrc.cvx(1,1) : error c150: Syntax error\n");
  // TearDown removes the fixture's file but not this second one.
  std::remove(shownPath.c_str());
}

// Covers two ways of failing: a path that names a directory, and a drive that does not exist, the
// latter on a See also position. The readable file recorded last must still get its excerpt.
TEST_F(ExcerptTest, UnreadableSourcePrintsTheDiagnosticAlone) {
  const namedFile directory(platform::compilerPath(::testing::TempDir()), u"dir.cvx");
  const namedFile elsewhere(u"C:\\elsewhere\\a.cvx", u"a.cvx"); // no such drive on this host
  errorAndContinue(at(directory, 1, 1, 1, 3), message::syntaxerror());
  seeAlso(at(elsewhere, 2, 1, 2, 2));
  errorAndContinue(at(*source_, 3, 1, 3, 3), message::syntaxerror());
  EXPECT_EQ(display(), "dir.cvx(1,1) : error c150: Syntax error\n"
                       "        a.cvx(2,1) : See also\n"
                       "abcdef\n~~\nsrc.cvx(3,1) : error c150: Syntax error\n");
}

// A source file that counts how often its text is read.
class countingFile : public namedFile {
public:
  using namedFile::namedFile;
  // The count goes up before the base class reads, so an attempt that fails is counted too.
  std::u16string _read() const override {
    ++reads;
    return namedFile::_read();
  }
  // Mutable because _read() is const and still has to count.
  mutable int reads = 0;
};

// Many diagnostics in one file read and decode it once per display run (a file with thousands of
// errors must not be read thousands of times); a later run reads it afresh.
TEST_F(ExcerptTest, EachFileIsReadOncePerDisplayRun) {
  // The two files alternate, so remembering just the most recently read one would not be enough to
  // pass.
  const countingFile counted(platform::compilerPath(path_), u"src.cvx");
  const countingFile missing(u"Z:\\no\\such\\dir\\gone.cvx", u"gone.cvx");
  errorAndContinue(at(counted, 4, 1, 4, 5), message::syntaxerror());
  errorAndContinue(at(missing, 1, 1, 1, 2), message::syntaxerror());
  errorAndContinue(at(counted, 2, 5, 2, 9), message::syntaxerror());
  seeAlso(at(counted, 6, 1, 6, 3));
  errorAndContinue(at(missing, 2, 1, 2, 2), message::syntaxerror());
  EXPECT_EQ(display(), "line four\n~~~~\nsrc.cvx(4,1) : error c150: Syntax error\n"
                       "gone.cvx(1,1) : error c150: Syntax error\n"
                       "0123456789abcdefghij\n    ~~~~\nsrc.cvx(2,5) : error c150: Syntax error\n"
                       "last\n~~\n        src.cvx(6,1) : See also\n"
                       "gone.cvx(2,1) : error c150: Syntax error\n");
  EXPECT_EQ(counted.reads, 1);
  // A failed read is remembered as well: the second error in the missing file must not lead to
  // another attempt in the same run.
  EXPECT_EQ(missing.reads, 1);
  errorAndContinue(at(counted, 1, 1, 1, 6), message::syntaxerror());
  EXPECT_EQ(display(), "first line\n~~~~~\nsrc.cvx(1,1) : error c150: Syntax error\n");
  // One read for each of the two runs. Nothing is kept between runs, so a file changed in the
  // meantime is seen with its new text.
  EXPECT_EQ(counted.reads, 2);
}

// The excerpt setting is on here, but a diagnostic without a source position has no line to show,
// so just the message is printed.
TEST_F(ExcerptTest, PredefinedCursorHasNoExcerpt) {
  errorAndContinueWithoutCursor(message::syntaxerror());
  EXPECT_EQ(display(), "error c150: Syntax error\n");
}

} // namespace
} // namespace cvx::compiler::messageMgr
