// The phase steps through recording seams: which neighbouring subsystem each phase calls, in
// which run, with what, and what goes into the diagnostic log, for whole runs of the compiler.
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "scratchRun.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler {
namespace {

// Records every call as a short text; a.cvx includes the files in `includes`, which wait after
// its translation.
class recordingSeams : public PhaseSeams {
public:
  std::vector<std::string> calls;
  std::deque<std::u16string> includes;
  bool errorInTypeAnalysis = false;
  // The answers to the output-name claims, in order; a refusal records c025 as the real claim does.
  std::deque<bool> claimAnswers;
  int claims = 0;

  bool hasWaitingFiles() override { return translated_ && !includes.empty(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    if (!hasWaitingFiles()) return std::nullopt;
    std::u16string next = includes.front();
    includes.pop_front();
    return std::pair{next, u"written " + next};
  }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string) override {
    const std::u16string fileName = source._getFileName();
    calls.push_back("parse " + narrow(fileName));
    return nullptr;
  }
  CompilationUnit* createAndTranslate(SyntaxTree*) override {
    translated_ = true;
    calls.push_back("create unit");
    return nullptr;
  }
  void translateAddition(SyntaxTree*, CompilationUnit*) override { calls.push_back("add to unit"); }
  void translateOnRecycling(SyntaxTree*, CompilationUnit*) override { calls.push_back("recycle unit"); }
  void doCvx2c(CompilationUnit*) override { calls.push_back("cvx2c"); }
  void typeAnalyze(CompilationUnit*, bool implementationsRun) override {
    calls.push_back(implementationsRun ? "types 2" : "types 1");
    if (errorInTypeAnalysis && !implementationsRun) {
      errorInTypeAnalysis = false; // in the first file only
      messageMgr::errorAndContinueWithoutCursor(message::typeerror());
    }
  }
  void internalCheck(CompilationUnit*, bool implementationsRun) override {
    calls.push_back(implementationsRun ? "check 2" : "check 1");
  }
  void generate(CompilationUnit*, bool implementationsRun) override {
    calls.push_back(implementationsRun ? "generate 2" : "generate 1");
  }
  void generationCleanup() override { calls.push_back("generation cleanup"); }
  bool claimOutputFileNames() override {
    ++claims;
    const bool granted = claimAnswers.empty() || claimAnswers.front();
    if (!claimAnswers.empty()) claimAnswers.pop_front();
    if (!granted)
      messageMgr::errorAndContinueWithoutCursor(message::fileerror(u"a.obj", u"Create", u"claimed"));
    return granted;
  }
  void storeRecycleData(CompilationUnit*, bool ok) override {
    calls.push_back(ok ? "store ok" : "store errors");
  }
  void flushUnitBrowseInfo(CompilationUnit*) override { calls.push_back("browse unit"); }
  void clearBrowseInfo() override { calls.push_back("browse clear"); }
  void printUnit(CompilationUnit*, UnitPrint kind, platform::textOutput& log) override {
    const char* names[] = {"full", "internal", "types"};
    log.write(u"[unit printed]\n");
    calls.push_back(std::string("print ") + names[static_cast<int>(kind)]);
  }

private:
  static std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
  bool translated_ = false;
};

struct recordingRun : recordingSeams, scratchRun {
  recordingRun() : scratchRun(static_cast<recordingSeams&>(*this)) {}
};

using calls = std::vector<std::string>;

TEST(PhaseSteps, ACleanFileGoesToEverySubsystemInBothRuns) {
  recordingRun r;
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
  EXPECT_EQ(r.calls,
            (calls{"parse a.cvx", "create unit", "cvx2c", "types 1", "generate 1", "types 2", "generate 2"}));
}

TEST(PhaseSteps, IncludedFilesAreParsedUnderTheirNamesAndAddedToTheUnit) {
  recordingRun r;
  r.includes = {u"b.cvx", u"c.cvx"};
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
  EXPECT_EQ(r.calls, (calls{"parse a.cvx", "create unit", "parse b.cvx", "add to unit", "parse c.cvx",
                            "add to unit", "cvx2c", "types 1", "generate 1", "types 2", "generate 2"}));
}

TEST(PhaseSteps, ErrorsDropTheGeneratorStateAndMarkTheDeclarationsForTheNextFile) {
  recordingRun r;
  r.errorInTypeAnalysis = true;
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx b.cvx"), 1u);
  // The first file stops after type analysis in both runs; the second is translated into the kept
  // unit after the first file's declarations were recorded as erroneous, and runs on since no
  // declaration visible to it is erroneous.
  EXPECT_EQ(r.calls, (calls{"parse a.cvx", "create unit", "cvx2c", "types 1", "types 2", "generation cleanup",
                            "store errors", "parse b.cvx", "recycle unit", "cvx2c", "types 1", "generate 1",
                            "types 2", "generate 2"}));
}

TEST(PhaseSteps, TheLogGetsTheTreesAndTheInternalCheckRuns) {
  recordingRun r;
  EXPECT_EQ(r.run(u"/NOLISTING /DIAG:LOG a.cvx"), 0u);
  EXPECT_EQ(r.calls, (calls{"parse a.cvx",    "create unit", "print full", "cvx2c",          "print full",
                            "types 1",        "print types", "print full", "print full",     "check 1",
                            "print internal", "generate 1",  "print full", "types 2",        "print types",
                            "print full",     "print full",  "check 2",    "print internal", "generate 2"}));
  std::string log = scratchRun::read("a.diaglog");
  EXPECT_EQ(log.rfind("\xFF\xFE=\0", 0), 0u);
}

TEST(PhaseSteps, BrowseInformationIsWrittenWithFullDebugInformationOnly) {
  {
    recordingRun r;
    EXPECT_EQ(r.run(u"/NOLISTING /DEBUG:FULL /DEBUGDIR:obj /SYNTAX a.cvx"), 0u);
    EXPECT_EQ(r.calls, (calls{"parse a.cvx", "browse clear"}));
  }
  {
    recordingRun r;
    EXPECT_EQ(r.run(u"/NOLISTING /DEBUG:FULL /DEBUGDIR:obj a.cvx"), 0u);
    ASSERT_GE(r.calls.size(), 2u);
    EXPECT_EQ(calls(r.calls.end() - 2, r.calls.end()), (calls{"browse unit", "browse clear"}));
  }
}

TEST(PhaseSteps, OutputNamesAreClaimedOncePerSourceFileBeforeAnythingIsWritten) {
  {
    recordingRun r;
    EXPECT_EQ(r.run(u"/NOLISTING /DEBUG:FULL /DEBUGDIR:obj a.cvx b.cvx"), 0u);
    EXPECT_EQ(r.claims, 2); // both runs of each file generate under the one claim
  }
  {
    // A refused claim: the file generates nothing and writes no browse information, and the
    // next file claims its own names.
    recordingRun r;
    r.claimAnswers = {false, true};
    EXPECT_EQ(r.run(u"/NOLISTING /DEBUG:FULL /DEBUGDIR:obj a.cvx b.cvx"), 1u);
    EXPECT_EQ(r.claims, 2);
    const calls firstFile(r.calls.begin(), std::find(r.calls.begin(), r.calls.end(), "parse b.cvx"));
    EXPECT_EQ(std::count(firstFile.begin(), firstFile.end(), "generate 1"), 0);
    EXPECT_EQ(std::count(firstFile.begin(), firstFile.end(), "generate 2"), 0);
    EXPECT_EQ(std::count(firstFile.begin(), firstFile.end(), "browse unit"), 0);
    EXPECT_EQ(calls(r.calls.end() - 4, r.calls.end()),
              (calls{"types 2", "generate 2", "browse unit", "browse clear"}));
  }
  {
    // Nothing to write, nothing claimed: a syntax-only run without a tree.
    recordingRun r;
    EXPECT_EQ(r.run(u"/NOLISTING /DEBUG:FULL /DEBUGDIR:obj /SYNTAX a.cvx"), 0u);
    EXPECT_EQ(r.claims, 0);
  }
}

// Records how phases 12 and 13 reach their subsystems: one after the other ("optimize", "tail
// calls") or in one walk that phase 13 finishes ("optimize with last calls", "finish last calls").
// The walk is refused when `refuseJoinedWalk` is set, as the compiler's seams refuse it while phase
// 12 may record an error; `errorInFirstWalk` makes the first phase 12 record one.
struct latePassesSeams : recordingSeams {
  std::vector<std::string> late;
  bool refuseJoinedWalk = false;
  bool errorInFirstWalk = false;

  void optimize(CompilationUnit*) override {
    late.push_back("optimize");
    recordErrorOnce();
  }
  void tailCallAnalyze(CompilationUnit*) override { late.push_back("tail calls"); }
  bool optimizeMarkingLastCalls(CompilationUnit*) override {
    if (refuseJoinedWalk) return false;
    late.push_back("optimize with last calls");
    recordErrorOnce();
    return true;
  }
  void finishLastCallMarking(CompilationUnit*) override { late.push_back("finish last calls"); }

private:
  void recordErrorOnce() {
    if (!std::exchange(errorInFirstWalk, false)) return;
    messageMgr::errorAndContinueWithoutCursor(message::typeerror());
  }
};

struct latePassesRun : latePassesSeams, scratchRun {
  latePassesRun() : scratchRun(static_cast<latePassesSeams&>(*this)) {}
};

TEST(PhaseSteps, LastCallMarkingJoinsPhase12sWalkOnlyWhenNothingComesBetweenThem) {
  const calls joined = {"optimize with last calls", "finish last calls"};
  const calls apart = {"optimize", "tail calls"};
  const struct {
    const char16_t* options;
    calls eachRun;
  } rows[] = {
      {u"", joined},
      {u"/OPTIMIZE:TERMS-", apart},
      {u"/OPTIMIZE:FINAL-", apart},
      {u"/DIAG:LOG", apart},
      {u"/DIAG:TIME", apart},
      {u"/DIAG:CSVTIME", apart},
      {u"/DIAG:MEMORY", apart},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.options, row.options + std::char_traits<char16_t>::length(row.options)));
    latePassesRun r;
    EXPECT_EQ(r.run(u"/NOLISTING " + std::u16string(row.options) + u" a.cvx"), 0u);
    calls both = row.eachRun;
    both.insert(both.end(), row.eachRun.begin(), row.eachRun.end());
    EXPECT_EQ(r.late, both);
  }
}

TEST(PhaseSteps, PhasesRefusedOneWalkOrEndingAtPhase12RunApart) {
  {
    latePassesRun r;
    r.refuseJoinedWalk = true;
    EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
    EXPECT_EQ(r.late, (calls{"optimize", "tail calls", "optimize", "tail calls"}));
  }
  {
    // Phase 12 of the declarations records an error: the implementations' run ends at phase 12,
    // so its phase 12 runs alone.
    latePassesRun r;
    r.errorInFirstWalk = true;
    EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 1u);
    EXPECT_EQ(r.late, (calls{"optimize with last calls", "optimize"}));
  }
}

} // namespace
} // namespace cvx::compiler
