// Phase-3 diagnostics on real sources: each checks/NAME.cvx shows one rule (among them the forms
// that the syntax corpus held and phase 3 rightly rejects) and is compiled with the built
// compiler; its listing must equal checks/NAME.listing, and the run must end with the exit code
// that the listing's last line states.
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

TEST(PhaseThreeChecks, EachFileGivesItsGoldenListing) {
  const std::vector<fs::path> sources = sourcesIn(CVX_Y2E_CHECKS);
  ASSERT_FALSE(sources.empty());
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const compilerRun run = compileInCopy(source, "/L:STAT-");
    goldenFiles(source).check(".listing", run.listing);
    EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
  }
}

} // namespace
} // namespace cvx::compiler::testing
