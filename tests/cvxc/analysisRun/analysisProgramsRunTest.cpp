// The analyses after phase 5 through the built compiler: each source of tests/programs/analysis
// gives its golden listing (NAME.listing, whose last line states the exit code) and, where the
// folder holds one, the golden text of the last log section of a phase (NAME.p07, NAME.p08, ...;
// see phaseGoldens).
// CVX_UPDATE_GOLDEN=1 rewrites the goldens after a deliberate change; review the difference
// before committing it.
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

const fs::path programs = CVX_ANALYSIS_PROGRAMS;

class AnalysisProgram : public programCase {};

TEST_P(AnalysisProgram, GivesItsGoldenListingAndSections) {
  const fs::path source = GetParam();
  const goldenFiles golden(source);
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  golden.check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
  checkPhaseSections(golden, run.log);
}

INSTANTIATE_TEST_SUITE_P(AnalysisProgramsRun, AnalysisProgram, programsIn(programs), programCaseName);

// The type trace goes to the log only under the type option, and changes no diagnostic.
TEST(AnalysisProgramsRun, TypeTraceIsLoggedOnlyUnderTheTypeOption) {
  const fs::path source = programs / "overloadChoice.cvx";
  const compilerRun plain = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const compilerRun traced = compileInCopy(source, "/L:STAT- /DIAG:LOG /DIAG:TYPE");
  EXPECT_EQ(plain.listing, traced.listing);
  EXPECT_EQ(plain.exitCode, traced.exitCode);
  for (const char* line : {"Resolve state", "end state", "Resolve Isle"}) {
    EXPECT_NE(traced.log.find(line), std::string::npos) << line;
    EXPECT_EQ(plain.log.find(line), std::string::npos) << line;
  }
}

} // namespace
} // namespace cvx::compiler::testing
