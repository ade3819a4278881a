// The phase runner against scripted fake phases: each phase records its run in a trace, and the
// script makes chosen phases of chosen files record errors, fatal errors or raise. The expected
// traces are the orders of phases that the restart and two-run rules give.
#include "cvxc/compiler/phaseRunner.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace cvx::compiler {
namespace {

// Drives a real PhaseRunner with fake phases and compares the order in which they ran with an
// expected list. scriptedPhases is both the runner's context and the owner of the phase table: the
// runner calls step for each phase, which writes to the trace, queues included files at phase 3
// and then applies the scripted action, whose effect the runner reads back through the context's
// error queries. A test calls startFile, adds its script and then calls run; phases and concat
// build the expected trace. Script, waiting files and the runner's flags outlive one file, which
// the tests over several files use.
enum class action { error, fatal, raise };

class scriptedPhases : public PhaseRunnerContext {
public:
  // Fills passes_ before the runner is made from it. The phase functions capture this, and the
  // runner is given *this, so the object must stay where it was built.
  scriptedPhases() {
    // Phase n takes names[n - 1], so phase 6 is F, and index 16 is left for the browse entry 17.
    // The exception test spells these names out as P06: F and P05: E.
    static const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I",
                                      u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q"};
    for (PhaseNumber n = 1; n <= 16; ++n)
      passes_.phases.push_back(
          {n, names[n - 1], [this, n](const phaseServices&, bool impl) { step(n, impl); }});
    passes_.browseInfo = {17, names[16], [this](const phaseServices&, bool impl) { step(17, impl); }};
    runner_.emplace(*this, passes_);
  }

  // Starts a source file: its name, the included files that its phase 3 finds waiting, and the
  // per-file resets of the driver.
  void startFile(std::u16string name, std::vector<std::u16string> includes = {}) {
    file_ = std::move(name);
    // Replaces whatever declareIncludes stored for this name, by an empty list when no includes
    // are given. Hence declareIncludes is of use for files reached as includes, not for the one
    // started here.
    includesOf_[file_] = std::move(includes);
    translationStarted_ = false;
    errors_ = 0;
    fatal_ = false;
    // Waiting files, script, ended_ and unitMade_ are not reset here. The runner is not rebuilt
    // either, so its flags can carry the outcome of one file to the next.
    runner_->startSourceFile();
  }
  void script(std::u16string file, PhaseNumber phase, bool impl, action what) {
    // One action per file, phase and run; a second call with the same three replaces the first.
    // Entries are not used up, so the action happens again if that step runs again.
    script_[{std::move(file), phase, impl}] = what;
  }
  void declareIncludes(std::u16string file, std::vector<std::u16string> includes) {
    includesOf_[std::move(file)] = std::move(includes);
  }

  std::vector<std::string> run() {
    // Only the trace starts afresh; ended_ goes on growing over several runs until a test clears
    // it.
    trace_.clear();
    runner_->runAllPhasesWithRestarts();
    return trace_;
  }

  PhaseRunner& runner() { return *runner_; }
  compilerPasses& passes() { return passes_; }
  bool browseRequired = false;
  bool syntaxOnly = false;
  bool erroneousScopes = false;
  int actualized = 0;

  // PhaseRunnerContext
  bool noErrors() override { return errors_ == 0 && !fatal_; }
  // Lets the second run go on past the errors of the first: with one old error, noErrorsSince(1)
  // holds until a phase raises errors_ to 2. A fatal error alone does not make it false when the
  // count is unchanged, so fatalErrorRecorded has to be asked separately.
  bool noErrorsSince(std::int32_t count) override { return noErrors() || errors_ == count; }
  std::int32_t errorCount() override { return errors_; }
  bool fatalErrorRecorded() override { return fatal_; }
  bool isSyntaxOnly() override { return syntaxOnly; }
  bool isBrowseInfoRequired() override { return browseRequired; }
  // Once a phase 3 has run this stays true for later files as well, whereas isTranslationStarted
  // turns false again at each startFile.
  bool isSemanticTreeSet() override { return unitMade_; }
  bool isTranslationStarted() override { return translationStarted_; }
  bool visibleErroneousScopesArePresent() override { return erroneousScopes; }
  void actualizeImplementationsTable() override { ++actualized; }
  bool hasWaitingFiles() override { return !waiting_.empty(); }
  std::optional<WaitingFile> tryGetNextFile() override {
    if (waiting_.empty()) return std::nullopt;
    // Both values are read from the front before pop_front destroys it. The suffix keeps the
    // second one distinct from the name; setCurrentSource takes the name, so the trace shows b and
    // not b.written.
    WaitingFile next{waiting_.front(), waiting_.front() + u".written"};
    waiting_.pop_front();
    return next;
  }
  // Moves to the included file without touching errors_ or translationStarted_, so an error in b
  // still counts while c runs.
  void setCurrentSource(const WaitingFile& file) override { file_ = file.name; }
  void profileTimeStart(std::u16string_view) override {}
  void profileTimeStop(std::u16string_view) override {}
  void phaseBegin(std::u16string_view) override {}
  // Filled for both runs, so a phase that ends in each of them appears twice for one file.
  void phaseEnd(std::u16string_view id) override { ended_.emplace_back(id); }
  void printUnitIntoLog(const phaseServices&, UnitPrint) override { trace_.push_back("print"); }
  void collectGarbageIfNeeded() override {}

  std::vector<std::u16string> ended_;

private:
  void step(PhaseNumber n, bool impl) {
    // Two digits, with a star for the second run: phase 4 of file a gives a:04 and then a:04*.
    std::string entry = std::string(n < 10 ? "0" : "") + std::to_string(n) + (impl ? "*" : "");
    std::string fileName(file_.begin(), file_.end());
    // Recorded before the scripted action, so a phase that raises still appears in the trace.
    trace_.push_back(fileName + ":" + entry);
    if (n == 3) {
      // The translation: the unit exists, and the file's includes start waiting.
      translationStarted_ = true;
      unitMade_ = true;
      for (const auto& include : includesOf_[file_]) waiting_.push_back(include);
      // Emptied so that another phase 3 of the same file would not queue its includes again.
      includesOf_[file_].clear();
      // Looks at the whole queue, not just at this file's includes: when a includes b and c, phase
      // 3 of b finds c still waiting and asks for a restart too. Only the file that leaves the
      // queue empty runs on.
      if (!waiting_.empty()) runner_->requestRestart();
    }
    auto found = script_.find({file_, n, impl});
    if (found == script_.end()) return;
    switch (found->second) {
    case action::error:
      ++errors_;
      break;
    case action::fatal:
      // Counts as an ordinary error as well, so errorCount rises along with the fatal flag.
      ++errors_;
      fatal_ = true;
      break;
    case action::raise:
      // Thrown without changing errors_; the exception test expects it nested in a PhaseException.
      throw std::runtime_error("phase failed");
    }
  }

  compilerPasses passes_;
  // Optional because the runner can only be made once the constructor has filled passes_. Declared
  // after passes_, it is destroyed before it.
  std::optional<PhaseRunner> runner_;
  std::u16string file_;
  std::map<std::u16string, std::vector<std::u16string>> includesOf_;
  std::map<std::tuple<std::u16string, PhaseNumber, bool>, action> script_;
  std::deque<std::u16string> waiting_;
  std::vector<std::string> trace_;
  int errors_ = 0;
  bool fatal_ = false;
  bool translationStarted_ = false;
  bool unitMade_ = false;
};

// "f:01".."f:16" style entries for phases from..to of file f, marked "*" in the second run.
std::vector<std::string> phases(const std::string& file, int from, int to, bool impl = false) {
  std::vector<std::string> out;
  // Both ends are included: phases("a", 4, 5, true) gives a:04* and a:05*.
  for (int n = from; n <= to; ++n)
    out.push_back(file + ":" + (n < 10 ? "0" : "") + std::to_string(n) + (impl ? "*" : ""));
  return out;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The second run starts at phase 4, since phases 1 to 3 are not repeated, and the browse entry
// comes once at the end without a star.
TEST(PhaseRunner, CleanFileRunsDeclarationsThenImplementationsThenBrowseInfo) {
  scriptedPhases p;
  p.startFile(u"a");
  EXPECT_EQ(p.run(), concat({phases("a", 1, 16), phases("a", 4, 16, true), {"a:17"}}));
  EXPECT_EQ(p.actualized, 1);
  EXPECT_TRUE(p.runner().flags().currDeclarationsCompiledWithoutErrors);
  EXPECT_FALSE(p.runner().flags().prevDeclarationsCompiledWithErrors);
}

TEST(PhaseRunner, SyntaxOnlyRunsTheSyntaxPhasesAndBrowseInfo) {
  scriptedPhases p;
  p.syntaxOnly = true;
  p.startFile(u"a");
  EXPECT_EQ(p.run(), concat({phases("a", 1, 2), {"a:17"}}));
  EXPECT_EQ(p.actualized, 0);
}

TEST(PhaseRunner, ErrorsStopEachRunAfterThePhaseThatRecordedThem) {
  struct Case {
    const char* what;
    PhaseNumber phase;
    bool impl;
    action kind;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"error in phase 7: implementations go no further than phase 7", 7, false, action::error,
       concat({phases("a", 1, 7), phases("a", 4, 7, true), {"a:17"}})},
      {"error in phase 2: no second run", 2, false, action::error, concat({phases("a", 1, 2), {"a:17"}})},
      {"error in phase 4: second run to phase 4", 4, false, action::error,
       concat({phases("a", 1, 4), phases("a", 4, 4, true), {"a:17"}})},
      {"fatal error in phase 5: no second run", 5, false, action::fatal,
       concat({phases("a", 1, 5), {"a:17"}})},
      {"new error in the second run stops it", 9, true, action::error,
       concat({phases("a", 1, 16), phases("a", 4, 9, true), {"a:17"}})},
      {"error in phase 16 of the second run", 16, true, action::error,
       concat({phases("a", 1, 16), phases("a", 4, 16, true), {"a:17"}})},
  };
  for (const Case& c : cases) {
    // A new object for each case, as errors and runner flags would otherwise carry over from the
    // case before.
    scriptedPhases p;
    p.startFile(u"a");
    p.script(u"a", c.phase, c.impl, c.kind);
    EXPECT_EQ(p.run(), c.expected) << c.what;
  }
}

TEST(PhaseRunner, ErrorsOfTheFirstRunDoNotStopTheSecondButNewOnesDo) {
  scriptedPhases p;
  p.startFile(u"a");
  p.script(u"a", 12, false, action::error);
  p.script(u"a", 6, true, action::error);
  // The first run stops at 12 with one error. That would allow the second run to reach 12, but
  // phase 6 brings the count to 2 and ends it there.
  EXPECT_EQ(p.run(), concat({phases("a", 1, 12), phases("a", 4, 6, true), {"a:17"}}));
}

TEST(PhaseRunner, FilesAfterAnErroneousFileGoThroughTheEarlyPhasesAloneFirst) {
  scriptedPhases p;
  p.startFile(u"a");
  p.script(u"a", 7, false, action::error);
  p.run();
  EXPECT_TRUE(p.runner().flags().prevDeclarationsCompiledWithErrors);

  p.startFile(u"b");
  // The early phases and the rest are listed apart to follow the rule, though joined they equal
  // phases("b", 1, 16). What the separate early step changes shows with file c below.
  EXPECT_EQ(p.run(), concat({phases("b", 1, 3), phases("b", 4, 16), phases("b", 4, 16, true), {"b:17"}}));

  // A visible declaration scope taken over from the erroneous file stops a clean file after phase 3.
  p.erroneousScopes = true;
  p.startFile(u"c");
  EXPECT_EQ(p.run(), concat({phases("c", 1, 3), {"c:17"}}));
  // False although c recorded no error itself: the erroneous scope alone withholds the mark.
  EXPECT_FALSE(p.runner().flags().currDeclarationsCompiledWithoutErrors);
}

TEST(PhaseRunner, IncludedFilesRunTheEarlyPhasesAndTheLastOneRunsOn) {
  scriptedPhases p;
  p.startFile(u"a", {u"b", u"c"});
  EXPECT_EQ(
      p.run(),
      concat({phases("a", 1, 3), phases("b", 1, 3), phases("c", 1, 16), phases("c", 4, 16, true), {"c:17"}}));
}

TEST(PhaseRunner, NestedIncludesAreTakenInTurn) {
  scriptedPhases p;
  p.declareIncludes(u"b", {u"d"});
  p.startFile(u"a", {u"b", u"c"});
  // The queue holds b, c after a; b adds d behind c, giving c, d; c leaves d waiting and stops
  // after phase 3; d finds the queue empty and runs on.
  EXPECT_EQ(p.run(), concat({phases("a", 1, 3),
                             phases("b", 1, 3),
                             phases("c", 1, 3),
                             phases("d", 1, 16),
                             phases("d", 4, 16, true),
                             {"d:17"}}));
}

TEST(PhaseRunner, AnErroneousIncludedFileStopsTheRestUnlessBrowseInfoIsRequired) {
  {
    scriptedPhases p;
    p.startFile(u"a", {u"b", u"c"});
    p.script(u"b", 2, false, action::error);
    // Phase 3 of b is not reached and c is never taken from the queue, so the browse entry runs
    // with b as the current file.
    EXPECT_EQ(p.run(), concat({phases("a", 1, 3), phases("b", 1, 2), {"b:17"}}));
    EXPECT_TRUE(p.runner().flags().prevDeclarationsCompiledWithErrors);
  }
  {
    // With browse information the remaining included file still goes through phases 1 to 3.
    scriptedPhases p;
    p.browseRequired = true;
    p.startFile(u"a", {u"b", u"c"});
    p.script(u"b", 2, false, action::error);
    EXPECT_EQ(p.run(), concat({phases("a", 1, 3), phases("b", 1, 2), phases("c", 1, 3), {"c:17"}}));
    EXPECT_EQ(p.runner().flags().includeFileSavedErrorCount, 0);
  }
  {
    // An included file that adds an error of its own in that state stops at once.
    scriptedPhases p;
    p.browseRequired = true;
    p.startFile(u"a", {u"b", u"c", u"d"});
    p.script(u"b", 2, false, action::error);
    p.script(u"c", 1, false, action::error);
    // The error of c ends c after phase 1 but not the queue: d, which adds no error, still gets
    // phases 1 to 3 and then the browse entry.
    EXPECT_EQ(p.run(),
              concat({phases("a", 1, 3), phases("b", 1, 2), phases("c", 1, 1), phases("d", 1, 3), {"d:17"}}));
  }
}

TEST(PhaseRunner, AnExceptionLeavesWithThePhaseNamedAndNoEndLine) {
  scriptedPhases p;
  p.startFile(u"a");
  p.script(u"a", 6, false, action::raise);
  try {
    p.run();
    FAIL() << "the exception did not leave the runner";
  } catch (const PhaseException& e) {
    EXPECT_EQ(e.phaseId(), u"P06: F");
    EXPECT_STREQ(e.what(), "Exception in phase: P06: F");
    try {
      std::rethrow_if_nested(e);
      // Reached only when e carries no nested exception, since rethrow_if_nested then returns
      // without throwing.
      FAIL() << "the original exception is not nested";
    } catch (const std::runtime_error& inner) {
      EXPECT_STREQ(inner.what(), "phase failed");
    }
  }
  // Phases 1 to 5 ended and phase 6 did not. A fatal assertion, so that back() below is not called
  // on an empty vector.
  ASSERT_EQ(p.ended_.size(), 5u);
  EXPECT_EQ(p.ended_.back(), u"P05: E");
}

// An entry's condition leaves out its work but not its bracket; its dump into the log follows the
// work, except where the phase handed over to an included file.
TEST(PhaseRunner, EntriesRunWhenTheirConditionHoldsAndPrintUnlessARestartIsAskedFor) {
  // Static so that the condition can read it without a capture and see the change made between the
  // two files.
  static bool workWanted = false;
  scriptedPhases p;
  p.passes().phase(3).logPrint = UnitPrint::full;
  p.passes().phase(5).runsWhen = [] { return workWanted; };
  p.startFile(u"a", {u"b"});
  const std::vector<std::string> withoutPhase5 = p.run();
  // Phase 3 of a asks for a restart, so no print follows it; phase 3 of b does not, and its print
  // comes before phase 4. Phase 5 is absent from both runs of b.
  EXPECT_EQ(withoutPhase5, concat({phases("a", 1, 3),
                                   phases("b", 1, 3),
                                   {"print"},
                                   phases("b", 4, 4),
                                   phases("b", 6, 16),
                                   phases("b", 4, 4, true),
                                   phases("b", 6, 16, true),
                                   {"b:17"}}));
  // Phase 5 still ends once in each run of b although its work was left out; a never got that far.
  EXPECT_EQ(std::count(p.ended_.begin(), p.ended_.end(), u"P05: E"), 2);
  workWanted = true;
  p.startFile(u"c");
  EXPECT_EQ(p.run(),
            concat({phases("c", 1, 3), {"print"}, phases("c", 4, 16), phases("c", 4, 16, true), {"c:17"}}));
}

// The runner keeps each phase's identifier from one start to the next: an entry given another name
// is known by it from its next start on.
TEST(PhaseRunner, ARenamedEntryIsNamedAnewInTheNextFile) {
  scriptedPhases p;
  p.startFile(u"a");
  p.run();
  EXPECT_EQ(std::count(p.ended_.begin(), p.ended_.end(), u"P05: E"), 2);
  p.passes().phase(5).name = u"Renamed";
  // Needed because run clears only the trace: the two ends of P05: E from file a would otherwise
  // still be counted below.
  p.ended_.clear();
  p.startFile(u"b");
  p.run();
  EXPECT_EQ(std::count(p.ended_.begin(), p.ended_.end(), u"P05: Renamed"), 2);
  EXPECT_EQ(std::count(p.ended_.begin(), p.ended_.end(), u"P05: E"), 0);
}

} // namespace
} // namespace cvx::compiler
