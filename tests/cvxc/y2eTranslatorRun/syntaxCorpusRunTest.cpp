// The syntax corpus through the built compiler with the diagnostic log on. Each source of
// tests/programs/syntax is compiled in a copy of that folder (with the companion files that its
// directives name) and compared with the golden files beside it: NAME.listing (the listing, whose
// last line states the exit code the run must end with), NAME.p01 and NAME.p03 (the log's printed
// syntax trees and units, one section per file translated, the source's first and then each
// include's), and NAME.p04 (the log's P04 section of the implementations run) exactly
// when the file passes phase 3. CVX_UPDATE_GOLDEN=1 rewrites the goldens after a deliberate
// change; review the difference before committing it.
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

class SyntaxCorpusSource : public programCase {};

TEST_P(SyntaxCorpusSource, GivesItsGoldenListingAndLogSections) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const goldenFiles golden(source);
  golden.check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));

  const std::vector<std::string> syntaxTrees = sections(run.log, "P01: Syntax Tree");
  const std::vector<std::string> units = sections(run.log, "P03: Semantic Tree");
  ASSERT_FALSE(syntaxTrees.empty());
  ASSERT_FALSE(units.empty());
  golden.check(".p01", joined(syntaxTrees));
  golden.check(".p03", joined(units));

  // Phases 4 to 16 run twice, over the declarations and then over the implementations, only
  // for a file that passed phase 3.
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  if (golden.updating() && analyses.empty()) {
    golden.remove(".p04");
    return;
  }
  if (!golden.has(".p04") && !golden.updating()) {
    EXPECT_TRUE(analyses.empty()) << "the file passed phase 3 and has no .p04 golden";
    return;
  }
  ASSERT_EQ(analyses.size(), 2u);
  golden.check(".p04", analyses.back());
}

INSTANTIATE_TEST_SUITE_P(SyntaxCorpusRun, SyntaxCorpusSource, programsIn(CVX_SYNTAX_CORPUS), programCaseName);

} // namespace
} // namespace cvx::compiler::testing
