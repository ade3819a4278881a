// The run loop over source files with scripted phases replaced in the pass table: which
// files are compiled, the exit code of the run, the stop request of Ctrl+C, and an exception that
// escapes a phase becoming a fatal error of its file.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/textEncoding.h"
#include "scratchRun.h"
#include "scriptedPasses.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace cvx::compiler {
namespace {

// Says how phase 1 ends for one file. none has to stay the first enumerator, since parse() reads
// the script with operator[] and a file without an entry gets the zero value.
enum class fault { none, error, fatal, raise, ctrlC, twoCtrlC };

// Phase 1 of each file does what the script says; phase 4 counts the files that went on to it.
struct scriptedPhases {
  std::map<std::u16string, fault> script;
  // A name goes in before its fault is acted on, so a file whose phase 1 throws or ends fatally is
  // listed too.
  std::vector<std::u16string> parsed;
  int analysedInFirstRun = 0;

  SyntaxTree* parse(const cgen::inputSourceFile_interface& source) {
    const std::u16string fileName = source._getFileName();
    parsed.push_back(fileName);
    switch (script[fileName]) {
    case fault::none:
      break;
    case fault::error:
      messageMgr::errorAndContinueWithoutCursor(message::syntaxerror());
      break;
    case fault::fatal:
      messageMgr::fatalError(message::syntaxerror());
      break;
    case fault::raise:
      throw std::runtime_error("parser failed");
    case fault::ctrlC:
      // The handler has finished when std::raise returns, so the stop request is already set while
      // this file is still in phase 1.
      std::raise(SIGINT);
      break;
    case fault::twoCtrlC:
      std::raise(SIGINT);
      // The first signal uses up the handler, so this one ends the process and the break is not
      // reached.
      std::raise(SIGINT);
      break;
    }
    return nullptr;
  }
  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    passes.services.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string) {
      return parse(source);
    };
    // Counting only outside the implementations run keeps a file that goes through the phase twice
    // from counting twice.
    passes.phase(4).run = [this](const phaseServices&, bool implementationsRun) {
      if (!implementationsRun) ++analysedInFirstRun;
    };
    return passes;
  }
};

// The order of the bases matters. scriptedPhases is built first, so passes() can capture it for
// scratchRun's constructor, and destroyed last, so ~scratchRun() puts the standard passes back
// while the object that the lambdas point to still exists.
struct scriptedRun : scriptedPhases, scratchRun {
  scriptedRun() : scratchRun(scriptedPhases::passes()) {}
  scriptedPhases& phases = *this;
};

TEST(RunLoop, ExitCodeAndFilesCompiledFollowTheWorstFile) {
  struct Case {
    const char* what;
    fault second;
    std::uint32_t exitCode;
    std::vector<std::u16string> parsed;
  };
  // Only b.cvx changes from row to row; whether c.cvx was parsed then shows if the loop went on
  // after it.
  const Case cases[] = {
      {"clean", fault::none, 0, {u"a.cvx", u"b.cvx", u"c.cvx"}},
      {"an error does not stop the loop", fault::error, 1, {u"a.cvx", u"b.cvx", u"c.cvx"}},
      {"a fatal error stops it", fault::fatal, 2, {u"a.cvx", u"b.cvx"}},
      {"an exception in a phase is a fatal error", fault::raise, 2, {u"a.cvx", u"b.cvx"}},
  };
  for (const Case& c : cases) {
    scriptedRun r;
    r.phases.script[u"b.cvx"] = c.second;
    EXPECT_EQ(r.run(u"/NOLISTING a.cvx b.cvx c.cvx"), c.exitCode) << c.what;
    EXPECT_EQ(r.phases.parsed, c.parsed) << c.what;
  }
}

TEST(RunLoop, AnEscapingExceptionIsRecordedAsAnInternalErrorNamingThePhase) {
  scriptedRun r;
  r.phases.script[u"a.cvx"] = fault::raise;
  EXPECT_EQ(r.run(u"/L:STAT- /LISTINGFILE:out.lst a.cvx b.cvx"), 2u);
  std::string listing = r.read("out.lst");
  EXPECT_EQ(listing.rfind("Compiling file 'a.cvx'\r\nfatal c098: Internal error: \r\n\r\n=====", 0), 0u)
      << listing;
  EXPECT_NE(listing.find("Exception in phase: P01: Syntax Tree"), std::string::npos) << listing;
  EXPECT_NE(listing.find("parser failed"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("b.cvx"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Compilation terminated with code 2\r\n"), std::string::npos) << listing;
}

TEST(RunLoop, ErrorsOfAFileStopItAfterThePhaseThatRecordedThem) {
  scriptedRun r;
  r.phases.script[u"a.cvx"] = fault::error;
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx b.cvx"), 1u);
  EXPECT_EQ(r.phases.parsed, (std::vector<std::u16string>{u"a.cvx", u"b.cvx"}));
  // The erroneous file never reached phase 4; the clean one did, in its first run.
  EXPECT_EQ(r.phases.analysedInFirstRun, 1);
}

TEST(RunLoop, BadOptionsCompileNothingAndEndWithCode2) {
  scriptedRun r;
  // One bad option is enough: a.cvx is a valid source and still does not get to phase 1.
  EXPECT_EQ(r.run(u"/NOLISTING /bogus a.cvx"), 2u);
  EXPECT_TRUE(r.phases.parsed.empty());
}

TEST(RunLoop, CtrlCFinishesTheCurrentFileAndSkipsTheRest) {
  scriptedRun r;
  r.phases.script[u"a.cvx"] = fault::ctrlC;
  // The code is 2 although a.cvx records no message: the stop request alone decides it.
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx b.cvx c.cvx"), 2u);
  EXPECT_EQ(r.phases.parsed, std::vector<std::u16string>{u"a.cvx"});
  EXPECT_TRUE(main::isStopRequested());
}

TEST(RunLoop, ASecondCtrlCGetsTheDefaultHandling) {
  scriptedRun r;
  r.phases.script[u"a.cvx"] = fault::twoCtrlC;
  EXPECT_EXIT(r.run(u"/NOLISTING a.cvx b.cvx"), ::testing::KilledBySignal(SIGINT), "");
}

TEST(RunLoop, TheConsoleHandlerIsRemovedAfterTheFileLoop) {
  scriptedRun r;
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
  // The run above went through the file loop in the same process, so a handler left installed
  // would consume this signal and the child would not die of it.
  EXPECT_EXIT(std::raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

TEST(ConsoleHandler, TheFirstEventIsConsumedAndLaterOnesAreNot) {
  main::resetForTesting();
  EXPECT_FALSE(main::isStopRequested());
  EXPECT_TRUE(main::ctrlBreakHandler(0));
  EXPECT_TRUE(main::isStopRequested());
  EXPECT_FALSE(main::ctrlBreakHandler(1));
  EXPECT_FALSE(main::ctrlBreakHandler(0));
  main::resetForTesting();
}

TEST(CommandLine, ArgumentsAreJoinedAndBlanksQuotedAsTheyWouldBeTyped) {
  struct Case {
    std::vector<const char*> arguments;
    std::u16string line;
  };
  // A blank puts quotes around the value only, after '/LISTINGFILE:' or '@', but around the whole
  // of a path such as '/home/u/a b/x.cvx'. A leading '#' is quoted because it would start a
  // comment, and an argument with a quote inside is followed by a line break instead of a space.
  const Case cases[] = {
      {{}, u""},
      {{"a.cvx", "/L:STAT-"}, u"a.cvx /L:STAT-"},
      {{"my file.cvx"}, u"\"my file.cvx\""},
      {{"/LISTINGFILE:my out.lst"}, u"/LISTINGFILE:\"my out.lst\""},
      {{"@my cmd.txt"}, u"@\"my cmd.txt\""},
      {{"/home/u/a b/x.cvx"}, u"\"/home/u/a b/x.cvx\""},
      {{"\xc3\xa9t\xc3\xa9.cvx"}, u"\u00e9t\u00e9.cvx"},
      {{"ok.cvx", "#h.cvx", "bad.cvx"}, u"ok.cvx \"#h.cvx\" bad.cvx"},
      {{"q\"x.cvx", "bad.cvx"}, u"q\"x.cvx\nbad.cvx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(main::commandLineFromArguments(static_cast<int>(c.arguments.size()), c.arguments.data()),
              c.line);
}

// Whatever the arguments hold, the options reader gives back exactly the source-file names given.
TEST(CommandLine, JoinedSourceNamesReadBackUnchanged) {
  // The literals with \xe8 and \xe9 are split because 'd' is a hex digit and would be read as part
  // of the escape. Those two bytes are not valid UTF-8 where they stand, yet both names have to
  // come back.
  const std::vector<std::vector<const char*>> cases = {
      {"a.cvx", "b.cvx"},
      {"#h.cvx", "bad.cvx"},
      {"q\"x.cvx", "bad.cvx"},
      {"q\"x y.cvx", "bad.cvx"},
      {"a b\"c.cvx", "d.cvx"},
      {"\"x.cvx\"", "\"\"", "y.cvx"},
      {"a#b.cvx", "\"a b\".cvx", "\"\"\"q.cvx"},
      {"tab\tin.cvx", " lead.cvx", "trail .cvx"},
      {"b\xe8"
       "d.cvx",
       "b\xe9"
       "d.cvx",
       "b\xc3\xa9"
       "d.cvx"},
  };
  for (const auto& arguments : cases) {
    const std::u16string line =
        main::commandLineFromArguments(static_cast<int>(arguments.size()), arguments.data());
    SCOPED_TRACE(platform::utf16ToUtf8(line));
    std::vector<std::u16string> expected;
    // The expected name is the argument's own conversion to UTF-16, with no quotes added or taken
    // away, so an argument of two quote characters has to come back as just those two.
    for (const char* argument : arguments) expected.push_back(platform::hostBytesToUtf16(argument));
    EXPECT_EQ(compilerOptions::_parseCommandLine(line)->_getSourceFileName_nd(), expected);
  }
}

} // namespace
} // namespace cvx::compiler
