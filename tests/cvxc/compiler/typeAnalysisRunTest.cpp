// Phase 7 end to end, before cvxc runs it: the compiler's own seams with type analysis added
// after phase 6 compile small programs in a scratch directory; each program gives its type
// diagnostics (code, line and column, text, see-also lines) and a clean program gives none.
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/compiler/compilationUnit.h"
#include "cvxc/compiler/phaseSeams.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "scratchRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

// Every step goes to the compiler's own seams; phase 7 runs the type analysis.
class typingSeams final : public PhaseSeams {
public:
  void resetFileRoutines() override { compilerSeams().resetFileRoutines(); }
  void refreshCompiledFileList() override { compilerSeams().refreshCompiledFileList(); }
  void storeRecycleData(CompilationUnit* unit, bool declarationsCompiledWithoutErrors) override {
    compilerSeams().storeRecycleData(unit, declarationsCompiledWithoutErrors);
  }
  bool hasWaitingFiles() override { return compilerSeams().hasWaitingFiles(); }
  std::optional<std::pair<std::u16string, std::u16string>> tryGetNextFile() override {
    return compilerSeams().tryGetNextFile();
  }
  std::u16string originalFileName(const std::u16string& fullName) override {
    return compilerSeams().originalFileName(fullName);
  }
  bool claimOutputFileNames() override { return compilerSeams().claimOutputFileNames(); }
  std::uint64_t fileTimeStamp(const std::u16string& fileName) override {
    return compilerSeams().fileTimeStamp(fileName);
  }
  SyntaxTree* parse(const cgen::inputSourceFile_interface& source, std::u16string text) override {
    return compilerSeams().parse(source, text);
  }
  bool maybeHasScopeDeclaration(SyntaxTree* tree) override {
    return compilerSeams().maybeHasScopeDeclaration(tree);
  }
  SyntaxTree* withoutUnits(SyntaxTree* tree) override { return compilerSeams().withoutUnits(tree); }
  void checkSyntaxTree(SyntaxTree* tree) override { compilerSeams().checkSyntaxTree(tree); }
  CompilationUnit* createAndTranslate(SyntaxTree* tree) override {
    return compilerSeams().createAndTranslate(tree);
  }
  void translateOnRecycling(SyntaxTree* tree, CompilationUnit* unit) override {
    compilerSeams().translateOnRecycling(tree, unit);
  }
  void translateAddition(SyntaxTree* tree, CompilationUnit* unit) override {
    compilerSeams().translateAddition(tree, unit);
  }
  bool translateOneConditionalBlock(CompilationUnit* unit) override {
    return compilerSeams().translateOneConditionalBlock(unit);
  }
  void cleanupConditionalBlocks() override { compilerSeams().cleanupConditionalBlocks(); }
  void finishCompile1Source(CompilationUnit* unit) override { compilerSeams().finishCompile1Source(unit); }
  void cleanupTermTools() override { compilerSeams().cleanupTermTools(); }
  void actualizeImplementationsTable(CompilationUnit* unit) override {
    compilerSeams().actualizeImplementationsTable(unit);
  }
  bool visibleErroneousScopesArePresent(CompilationUnit* unit) override {
    return compilerSeams().visibleErroneousScopesArePresent(unit);
  }
  void semanticAnalyser(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().semanticAnalyser(unit, implementationsRun);
  }
  void doCvx2c(CompilationUnit* unit) override { compilerSeams().doCvx2c(unit); }
  void boxDeclaration(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().boxDeclaration(unit, implementationsRun);
  }
  void bindAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().bindAnalyze(unit, implementationsRun);
  }
  void normalize(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().normalize(unit, implementationsRun);
  }
  void modeAnalyze(CompilationUnit* unit) override { compilerSeams().modeAnalyze(unit); }
  void bindAnalyze2(CompilationUnit* unit) override { compilerSeams().bindAnalyze2(unit); }
  void normalize2(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().normalize2(unit, implementationsRun);
  }
  void optimize(CompilationUnit* unit) override { compilerSeams().optimize(unit); }
  void tailCallAnalyze(CompilationUnit* unit) override { compilerSeams().tailCallAnalyze(unit); }
  void internalCheck(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().internalCheck(unit, implementationsRun);
  }
  void preGenerationCheck(CompilationUnit* unit) override { compilerSeams().preGenerationCheck(unit); }
  void generate(CompilationUnit* unit, bool implementationsRun) override {
    compilerSeams().generate(unit, implementationsRun);
  }
  void generationCleanup() override { compilerSeams().generationCleanup(); }
  void registerSyntaxTreeForBrowse(SyntaxTree* tree) override {
    compilerSeams().registerSyntaxTreeForBrowse(tree);
  }
  void flushUnitBrowseInfo(CompilationUnit* unit) override { compilerSeams().flushUnitBrowseInfo(unit); }
  void flushSyntaxTreeBrowseInfo(SyntaxTree* tree) override {
    compilerSeams().flushSyntaxTreeBrowseInfo(tree);
  }
  void clearBrowseInfo() override { compilerSeams().clearBrowseInfo(); }
  void printSyntaxTree(SyntaxTree* tree, platform::textOutput& log) override {
    compilerSeams().printSyntaxTree(tree, log);
  }
  void printUnit(CompilationUnit* unit, UnitPrint kind, platform::textOutput& log) override {
    compilerSeams().printUnit(unit, kind, log);
  }
  std::uint32_t totalLines() override { return compilerSeams().totalLines(); }
  void typeAnalyze(CompilationUnit* unit, bool implementationsRun) override {
    if (unit) typeAnalysis::typeAnalyze(*static_cast<eTree::eCompilationUnit*>(unit), implementationsRun);
  }
};

// The diagnostic lines of the listing file (errors, warnings and their see-also lines).
std::vector<std::string> diagnostics() {
  std::vector<std::string> lines;
  std::ifstream listing("out.lst");
  for (std::string line; std::getline(listing, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(" : ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

const char* const mainClass = "class main\n"
                              "predicates\n"
                              "    run : () procedure ().\n"
                              "    q : (integer X) procedure (i).\n"
                              "    p : () procedure ().\n"
                              "end class main\n\n";

TEST(TypeAnalysisRun, EachProgramGivesItsTypeDiagnostics) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a string where an integer is expected",
       std::string(mainClass) + "implement main\nclauses\n    run() :-\n        q(\"abc\").\n    q(_).\n    "
                                "p().\nend implement main\n",
       {"t.cvx(11,11) : error c504: The expression has type '::string', which is incompatible with the type "
        "'::integer'"}},
      {"a call without a value as an argument",
       std::string(mainClass) + "implement main\nclauses\n    run() :-\n        q(p()).\n    q(_).\n    "
                                "p().\nend implement main\n",
       {"t.cvx(11,11) : error c502: The expression does not produce a value",
        "        t.cvx(5,5) : See also"}},
      {"a flow no declaration has",
       std::string(mainClass) + "implement main\nclauses\n    run() :-\n        q(X),\n        q(X).\n    "
                                "q(_).\n    p().\nend implement main\n",
       {"t.cvx(11,9) : error c603: The flow pattern '(o)' does not exist for 'main::q/1'",
        "        t.cvx(4,5) : See also"}},
      {"assigning a read-only property",
       "interface counter\nproperties\n    level : integer (o).\nend interface counter\n\n"
       "class box : counter\nend class box\n\nimplement box\nclauses\n    level() = 1.\nend implement box\n\n"
       "class main\npredicates\n    run : (counter C) procedure (i).\nend class main\n\n"
       "implement main\nclauses\n    run(C) :-\n        C:level := 2.\nend implement main\n",
       {"t.cvx(22,11) : error c283: The property 'counter::level' is read-only",
        "        t.cvx(3,5) : See also"}},
      {"literals of every range and arithmetic widened for a 64-bit argument",
       "class main\npredicates\n    run : (integer A, integer B) procedure (i,i).\n"
       "    wide : (integer64 X) procedure (i).\n    any : (unsigned64 X) procedure (i).\nend class main\n\n"
       "implement main\nclauses\n    run(A, B) :-\n        wide(A * B + A),\n        any(2147483647),\n"
       "        any(4294967296),\n        wide(-2147483649),\n        S = \"x\",\n        S = \"y\".\n"
       "    wide(_).\n    any(_).\nend implement main\n",
       {}},
  };
  // A second whole compilation in one process does not start from a clean run state, so each
  // program is compiled in a fresh child process (run from the start, not forked from this one); its listing
  // is shown when the diagnostics differ.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          typingSeams seams;
          scratchRun r(seams);
          std::ofstream("t.cvx") << c.source;
          r.run(u"/L:STAT- /LISTINGFILE:out.lst t.cvx");
          const bool same = diagnostics() == c.expected;
          if (!same) std::fprintf(stderr, "%s", scratchRun::read("out.lst").c_str());
          std::_Exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace cvx::compiler
