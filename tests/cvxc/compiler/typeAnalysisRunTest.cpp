// Phase 7 end to end: the compiler's own passes compile small programs in a scratch directory;
// each program gives its type diagnostics (code, line and column, text, see-also lines) and a
// clean program gives none.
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
    // One element for each diagnostic line, in listing order. A see-also line is an element of its
    // own, with its eight leading spaces, and an empty vector demands a program without
    // diagnostics.
    std::vector<std::string> expected;
  };
  // Positions are line and column, both counted from 1. In the first program q stands after eight
  // spaces in column 9 and its parenthesis in column 10, so the string argument is reported at
  // (11,11). Adding or removing a source line moves the expected positions below it.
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
       "        any(4294967296),\n        wide(-2147483649),\n        S = \"x\",\n        S <> \"y\".\n"
       "    wide(_).\n    any(_).\nend implement main\n",
       {}},
      {"a functorless union's component converted to the union, not taken for it",
       "class main\ndomains\n    u = align 4 a(integer X); b(real Y) [union].\n"
       "    v = align 4 e(integer X); f(real Y) [union].\npredicates\n    byConversion : () -> u.\n"
       "    direct : () -> u.\n    otherUnion : () -> u.\nend class main\n\n"
       "implement main\nclauses\n    byConversion() = convert(u, a(1)).\n    direct() = b(2.5).\n"
       "    otherUnion() = convert(u, e(1)).\nend implement main\n",
       {"t.cvx(14,16) : error c504: The expression has type 'main::u_b', which is incompatible with the type "
        "'main::u'",
        "t.cvx(15,31) : error c504: The expression has type 'main::v_e', which is incompatible with the type "
        "'main::u'"}},
  };
  // A second whole compilation in one process does not start from a clean run state, so each
  // program is compiled in a fresh child process (run from the start, not forked from this one); its listing
  // is shown when the diagnostics differ.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child started for a case runs this test again from its beginning until it reaches its own
  // EXPECT_EXIT, so the cases must come in the same order on each run.
  for (const Case& c : cases) {
    // The parent learns little more than an exit status, so the case name has to say which program
    // failed.
    SCOPED_TRACE(c.name);
    // Status 0 means that the diagnostics matched. std::_Exit ends the child at once, without
    // destructors or exit handlers, so the rest of the test does not run there. The empty pattern
    // accepts whatever the child printed to stderr.
    EXPECT_EXIT(
        {
          scratchRun r;
          std::ofstream("t.cvx") << c.source;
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
