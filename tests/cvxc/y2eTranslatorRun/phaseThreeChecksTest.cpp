// Phase-3 diagnostics on real sources: each checks/NAME.cvx shows one rule (among them the forms
// that the syntax corpus held and phase 3 rightly rejects) and is compiled with the built
// compiler; its listing must equal checks/NAME.listing, and the run must end with the exit code
// that the listing's last line states.
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

class PhaseThreeCheck : public programCase {};

TEST_P(PhaseThreeCheck, GivesItsGoldenListing) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT-");
  goldenFiles(source).check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
}

INSTANTIATE_TEST_SUITE_P(PhaseThreeChecks, PhaseThreeCheck, programsIn(CVX_Y2E_CHECKS), programCaseName);

} // namespace
} // namespace cvx::compiler::testing
