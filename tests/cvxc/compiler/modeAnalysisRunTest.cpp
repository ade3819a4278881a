// Mode analysis end to end: the programs of tests/programs/modes compile through the compiler's
// own passes, and each gives its determinism diagnostics (c631, c632, c634, c636) at the places
// the rules name, with the see-also lines.
#include "cvxc/compiler/phaseTable.h"
#include "scratchRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

TEST(ModeAnalysisRun, EachProgramGivesItsModeDiagnostics) {
  struct Case {
    const char* program;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"procedureThatFails",
       {"t.cvx(10,9) : error c631: The predicate 'main::run/0', which is declared as 'procedure', is "
        "actually "
        "'failure'"}},
      {"procedureThatBacktracks",
       {"t.cvx(13,9) : error c631: The predicate 'main::run/0', which is declared as 'procedure', is "
        "actually "
        "'nondeterm'"}},
      {"determThatIsProcedure",
       {"t.cvx(17,5) : warning c631: The predicate 'main::check/0', which is declared as 'determ', is "
        "actually "
        "'procedure'",
        "        t.cvx(11,5) : See also"}},
      {"conditionWithBacktrackPoint",
       {"t.cvx(13,12) : error c634: The condition part of if-then-else may not have a backtrack point "
        "(almost "
        "determ)"}},
      {"foreachWithoutBacktrackPoint",
       {"t.cvx(13,17) : warning c636: No backtrack point in the condition of 'foreach' (it is actually "
        "'determ', but not 'nondeterm' or 'multi')"}},
      // The backtrack point is the protected part itself: a see-also at the error's own place is
      // left out.
      {"finallyWithBacktrackPoint",
       {"t.cvx(15,13) : error c632: Backtrack point in 'finally/2'",
        "t.cvx(15,13) : error c631: The predicate 'main::run/0', which is declared as 'procedure', is "
        "actually "
        "'nondeterm'"}},
      {"finallyBodyWithBacktrackPoint",
       {"t.cvx(16,13) : error c632: Backtrack point in 'finally/2'", "        t.cvx(17,13) : See also",
        "t.cvx(17,13) : error c631: The predicate 'main::run/0', which is declared as 'procedure', is "
        "actually "
        "'nondeterm'"}},
      {"catchWithBacktrackPoint",
       {"t.cvx(15,18) : error c631: The predicate 'main::run/0->', which is declared as 'procedure', is "
        "actually 'multi'"}},
      // A predicate value bound by a list pattern keeps the list's box around its arrow type;
      // calling it takes the mode of the arrow and gives no diagnostic.
      {"callThroughListElement", {}},
  };
  // Each program is compiled in a fresh child process, since a whole compilation leaves run state
  // behind; its listing is shown when the diagnostics differ.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string source =
        scratchRun::read((std::string(CVX_MODE_PROGRAMS) + "/" + c.program + ".cvx").c_str());
    ASSERT_FALSE(source.empty());
    EXPECT_EXIT(
        {
          scratchRun r;
          std::ofstream("t.cvx") << source;
          r.run(u"/L:STAT- /LISTINGFILE:out.lst t.cvx");
          const bool same = scratchRun::diagnostics("out.lst") == c.expected;
          if (!same) std::fprintf(stderr, "%s", scratchRun::read("out.lst").c_str());
          std::_Exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace cvx::compiler
