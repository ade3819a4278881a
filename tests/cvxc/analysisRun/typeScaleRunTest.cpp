// Large clauses through the built compiler's type analysis: a clause of many calls of an
// overloaded predicate leaves many small isles side by side, each of which a new constraint must
// find without passing over the others; a chain of conjuncts whose every type depends on the one
// before is one isle whose search settles one step at a time. Each clause is typed, not cut short
// by the work budget: settled runs of the isle are kept whole by reductions and merges.
#include "goldenRun.h"

#include <fstream>

namespace cvx::compiler::testing {
namespace {

compilerRun compileGenerated(const std::string& text, const std::string& options = "/L:STAT-") {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-typescale-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  {
    std::ofstream out(directory / "scale.cvx");
    out << text;
  }
  const compilerRun run = compileInCopy(directory / "scale.cvx", options);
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

// X0 = step(1), then Xk = X(k-1) + 1 up to Xn, then use(Xn): every + is overloaded and its
// arguments' types come from the conjunct before.
std::string chainClause(int length, const std::string& stepType, const std::string& useType) {
  std::string text = "class scale\n  predicates\n    run : ().\nend class scale\n\n"
                     "implement scale\n  class predicates\n    step : (" +
                     stepType + " X) -> " + stepType + ".\n    use : (" + useType +
                     " X).\n  clauses\n    step(X) = X.\n    use(_).\n    run() :-\n        X0 = step(1),\n";
  for (int k = 1; k <= length; ++k)
    text += "        X" + std::to_string(k) + " = X" + std::to_string(k - 1) + " + 1,\n";
  return text + "        use(X" + std::to_string(length) + ").\nend implement scale\n";
}

TEST(TypeScaleRun, AChainOfDependentConjunctsIsTyped) {
  struct Case {
    int length;
    const char* stepType;
    const char* useType;
    const char* firstSum; // the declaration chosen for X1 = X0 + 1
    const char* lastType; // the type of the last variable
  };
  const Case cases[] = {
      {4000, "integer", "integer", "(::integer, ::integer) -> ::integer", "::integer"},
      // The shortest of these that the work budget cut short while reductions and merges looked
      // at every settled piece again.
      {2400, "integer", "integer", "(::integer, ::integer) -> ::integer", "::integer"},
      {2000, "integer", "integer", "(::integer, ::integer) -> ::integer", "::integer"},
      {500, "integer", "integer", "(::integer, ::integer) -> ::integer", "::integer"},
      {300, "unsigned", "unsigned", "(::unsigned, ::unsigned) -> ::unsigned", "::unsigned"},
      {300, "real", "real", "(::real, ::real) -> ::real", "::real"},
      // The search takes the mixed row (::unsigned, ::integer) -> ::integer; such a sum computes
      // in 64 bits and its value is converted back.
      {300, "unsigned", "integer64", "(::integer64, ::integer64) -> ::integer64", "::integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " from " + c.stepType + " to " + c.useType);
    const compilerRun run =
        compileGenerated(chainClause(c.length, c.stepType, c.useType), "/L:STAT- /DIAG:LOG");
    EXPECT_EQ(run.listing, "Compiling file 'scale.cvx'\nCompilation terminated with code 0\n");
    EXPECT_EQ(run.exitCode, 0);
    // The typed clause, as the log shows it after type analysis.
    const std::string typed = joined(sections(run.log, "P07: Type Analysis"));
    const std::string last = "X" + std::to_string(c.length);
    EXPECT_NE(
        typed.find("\n            + : " + std::string(c.firstSum) + " procedure (i,i)\n            X0 : "),
        std::string::npos);
    EXPECT_NE(typed.find("\n            " + last + " : " + c.lastType + "\n"), std::string::npos);
  }
}

} // namespace
} // namespace cvx::compiler::testing
