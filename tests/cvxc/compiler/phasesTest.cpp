// The phases through recording services and entries: which neighbouring subsystem each phase
// calls, in which run, with what, and what goes into the diagnostic log, for whole runs of the
// compiler.
#include "cvxc/compiler/phases.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "scratchRun.h"
#include "scriptedPasses.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler {
namespace {

// Records every call as a short text; a.cvx includes the files in `includes`, which wait after
// its translation. Phases 7, 14 and 16 are recorders in the table; the rest are the compiler's own
// steps over recording services.
struct recordingPhases {
  std::vector<std::string> calls;
  std::deque<std::u16string> includes;
  bool errorInTypeAnalysis = false;
  // The answers to the output-name claims, in order; a refusal records c025 as the real claim does.
  std::deque<bool> claimAnswers;
  int claims = 0;

  bool hasWaitingFiles() const { return translated_ && !includes.empty(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() {
    if (!hasWaitingFiles()) return std::nullopt;
    std::u16string next = includes.front();
    includes.pop_front();
    return std::pair{next, u"written " + next};
  }
  void analyseTypes(bool implementationsRun) {
    calls.push_back(implementationsRun ? "types 2" : "types 1");
    if (errorInTypeAnalysis && !implementationsRun) {
      errorInTypeAnalysis = false; // in the first file only
      messageMgr::errorAndContinueWithoutCursor(message::typeerror());
    }
  }
  bool claimOutputFileNames() {
    ++claims;
    const bool granted = claimAnswers.empty() || claimAnswers.front();
    if (!claimAnswers.empty()) claimAnswers.pop_front();
    if (!granted)
      messageMgr::errorAndContinueWithoutCursor(message::fileerror(u"a.obj", u"Create", u"claimed"));
    return granted;
  }

  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    passes.phase(4).run = standardPasses().phase(4).run;
    passes.phase(7).run = [this](const phaseServices&, bool implementationsRun) {
      analyseTypes(implementationsRun);
    };
    passes.phase(14).run = [this](const phaseServices&, bool implementationsRun) {
      calls.push_back(implementationsRun ? "check 2" : "check 1");
    };
    passes.phase(16).run = [this](const phaseServices& services, bool implementationsRun) {
      if (claimOutputFilesOnce(services)) calls.push_back(implementationsRun ? "generate 2" : "generate 1");
    };
    phaseServices& s = passes.services;
    s.hasWaitingFiles = [this] { return hasWaitingFiles(); };
    s.tryGetNextFile = [this] { return tryGetNextFile(); };
    s.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string) -> SyntaxTree* {
      calls.push_back("parse " + narrow(source._getFileName()));
      return nullptr;
    };
    s.createAndTranslate = [this](SyntaxTree*) -> CompilationUnit* {
      translated_ = true;
      calls.push_back("create unit");
      return nullptr;
    };
    s.translateAddition = [this](SyntaxTree*, CompilationUnit*) { calls.push_back("add to unit"); };
    s.translateOnRecycling = [this](SyntaxTree*, CompilationUnit*) { calls.push_back("recycle unit"); };
    s.writeCppHeaders = [this](CompilationUnit*) { calls.push_back("cvx2c"); };
    s.generationCleanup = [this] { calls.push_back("generation cleanup"); };
    s.claimOutputFileNames = [this] { return claimOutputFileNames(); };
    s.storeRecycleData = [this](CompilationUnit*, bool ok) {
      calls.push_back(ok ? "store ok" : "store errors");
    };
    s.flushUnitBrowseInfo = [this](CompilationUnit*) { calls.push_back("browse unit"); };
    s.clearBrowseInfo = [this] { calls.push_back("browse clear"); };
    s.printUnit = [this](CompilationUnit*, UnitPrint kind, platform::textOutput& log) {
      const char* names[] = {"full", "internal", "types"};
      log.write(u"[unit printed]\n");
      calls.push_back(std::string("print ") + names[static_cast<int>(kind)]);
    };
    return passes;
  }

private:
  static std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
  bool translated_ = false;
};

struct recordingRun : recordingPhases, scratchRun {
  recordingRun() : scratchRun(recordingPhases::passes()) {}
};

using calls = std::vector<std::string>;

TEST(Phases, ACleanFileGoesToEverySubsystemInBothRuns) {
  recordingRun r;
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
  EXPECT_EQ(r.calls,
            (calls{"parse a.cvx", "create unit", "cvx2c", "types 1", "generate 1", "types 2", "generate 2"}));
}

TEST(Phases, IncludedFilesAreParsedUnderTheirNamesAndAddedToTheUnit) {
  recordingRun r;
  r.includes = {u"b.cvx", u"c.cvx"};
  EXPECT_EQ(r.run(u"/NOLISTING a.cvx"), 0u);
  EXPECT_EQ(r.calls, (calls{"parse a.cvx", "create unit", "parse b.cvx", "add to unit", "parse c.cvx",
                            "add to unit", "cvx2c", "types 1", "generate 1", "types 2", "generate 2"}));
}

TEST(Phases, ErrorsDropTheGeneratorStateAndMarkTheDeclarationsForTheNextFile) {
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

TEST(Phases, TheLogGetsTheTreesAndTheInternalCheckRuns) {
  recordingRun r;
  EXPECT_EQ(r.run(u"/NOLISTING /DIAG:LOG a.cvx"), 0u);
  EXPECT_EQ(r.calls, (calls{"parse a.cvx",    "create unit", "print full", "cvx2c",          "print full",
                            "types 1",        "print types", "print full", "print full",     "check 1",
                            "print internal", "generate 1",  "print full", "types 2",        "print types",
                            "print full",     "print full",  "check 2",    "print internal", "generate 2"}));
  std::string log = scratchRun::read("a.diaglog");
  EXPECT_EQ(log.rfind("\xFF\xFE=\0", 0), 0u);
}

TEST(Phases, BrowseInformationIsWrittenWithFullDebugInformationOnly) {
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

TEST(Phases, OutputNamesAreClaimedOncePerSourceFileBeforeAnythingIsWritten) {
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

// Records how phases 12 and 13 do their work: one after the other ("optimize", "tail calls") or in
// one walk that phase 13 finishes ("optimize with last calls", "finish last calls"), as the
// compiler decides between them. The walk is refused when `refuseJoinedWalk` is set, as the
// compiler refuses it while phase 12 may record an error; `errorInFirstWalk` makes the first phase
// 12 record one.
struct latePassesPhases : recordingPhases {
  std::vector<std::string> late;
  bool refuseJoinedWalk = false;
  bool errorInFirstWalk = false;

  compilerPasses passes() {
    compilerPasses passes = recordingPhases::passes();
    passes.phase(12).run = [this](const phaseServices&, bool) {
      facts().lastCallMarkingBegun = phases::lastCallsMayJoinOptimization() && !refuseJoinedWalk;
      late.push_back(facts().lastCallMarkingBegun ? "optimize with last calls" : "optimize");
      recordErrorOnce();
    };
    passes.phase(13).run = [this](const phaseServices&, bool) {
      late.push_back(std::exchange(facts().lastCallMarkingBegun, false) ? "finish last calls" : "tail calls");
    };
    return passes;
  }

private:
  void recordErrorOnce() {
    if (!std::exchange(errorInFirstWalk, false)) return;
    messageMgr::errorAndContinueWithoutCursor(message::typeerror());
  }
};

struct latePassesRun : latePassesPhases, scratchRun {
  latePassesRun() : scratchRun(latePassesPhases::passes()) {}
};

TEST(Phases, LastCallMarkingJoinsPhase12sWalkOnlyWhenNothingComesBetweenThem) {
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

TEST(Phases, PhasesRefusedOneWalkOrEndingAtPhase12RunApart) {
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
