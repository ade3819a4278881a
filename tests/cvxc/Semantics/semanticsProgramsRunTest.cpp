// Phase 4 through the built compiler: each source of tests/programs/semantics holds one fault (an
// error or a warning) and must give its golden listing (NAME.listing, whose last line states the exit code);
// each source of tests/programs/semantics/valid must pass silently with exit code 0. CVX_UPDATE_GOLDEN=1
// rewrites the goldens after a deliberate change; review the difference before committing it.
#ifdef CVXC_PROGRAM
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

TEST(SemanticsProgramsRun, EachFaultyProgramGivesItsGoldenListing) {
  const std::vector<fs::path> sources = sourcesIn(CVX_SEMANTICS_PROGRAMS);
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const compilerRun run = compileInCopy(source, "/L:STAT-");
    goldenFiles(source).check(".listing", run.listing);
    EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
  }
}

TEST(SemanticsProgramsRun, EachValidProgramPassesSilently) {
  const std::vector<fs::path> sources = sourcesIn(fs::path(CVX_SEMANTICS_PROGRAMS) / "valid");
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const compilerRun run = compileInCopy(source, "/L:STAT-");
    EXPECT_EQ(run.listing,
              "Compiling file '" + source.filename().string() + "'\nCompilation terminated with code 0\n");
    EXPECT_EQ(run.exitCode, 0);
  }
}

// The stored numeric properties, as the rewritten domain types in the log's P04 section show them.
TEST(SemanticsProgramsRun, NumericDomainsAreStoredComplete) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "numericDomains.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.front());
}

// The power of the literal 1: folded with a constant exponent, kept with a call in the exponent.
TEST(SemanticsProgramsRun, PowerOfOneKeepsACallInTheExponent) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "powerOfOne.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.back());
}

} // namespace
} // namespace cvx::compiler::testing
#endif
