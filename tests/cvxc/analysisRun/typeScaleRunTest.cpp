// Large clauses through the built compiler's type analysis: a clause of many calls of an
// overloaded predicate leaves many small isles side by side, each of which a new constraint must
// find without passing over the others; the clause is typed, not cut short by the work budget.
#include "goldenRun.h"

#include <fstream>

namespace cvx::compiler::testing {
namespace {

compilerRun compileGenerated(const std::string& text) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-typescale-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  {
    std::ofstream out(directory / "scale.cvx");
    out << text;
  }
  const compilerRun run = compileInCopy(directory / "scale.cvx", "/L:STAT-");
  fs::remove_all(directory);
  return run;
}

TEST(TypeScaleRun, AClauseOfTenThousandOverloadedCallsIsTyped) {
  std::string text = "class scale\n  predicates\n    run : ().\nend class scale\n\n"
                     "implement scale\n  class predicates\n    show : (integer X).\n    show : (string S).\n"
                     "  clauses\n    show(_).\n    run() :-\n";
  // Ten calls a line: the line count stays far below the limit of line numbers.
  for (int line = 0; line < 1000; ++line) {
    text += "        ";
    for (int k = 0; k < 10; ++k) text += "show(" + std::to_string(10 * line + k) + "), ";
    text += "\n";
  }
  text += "        show(\"last\").\nend implement scale\n";
  const compilerRun run = compileGenerated(text);
  EXPECT_EQ(run.listing, "Compiling file 'scale.cvx'\nCompilation terminated with code 0\n");
  EXPECT_EQ(run.exitCode, 0);
}

} // namespace
} // namespace cvx::compiler::testing
