// A small program's unit as the diagnostic log prints it: phase 3 puts the class declaration into
// the unit at once, while the class implementation and the goal's global implementation wait for
// the implementations run, whose P04 section prints them after the declarations.
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

TEST(UnitLog, AMainClassIsPrintedAfterPhaseThreeAndItsClausesInTheImplementationsRun) {
  const fs::path folder = fs::temp_directory_path() / ("cvxc-mainclass-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "main.cvx") << "class main\n"
                                        "  predicates\n"
                                        "    run : ().\n"
                                        "end class main\n"
                                        "\n"
                                        "implement main\n"
                                        "  clauses\n"
                                        "    run().\n"
                                        "end implement main\n"
                                        "\n"
                                        "goal\n"
                                        "  main::run().\n";
  const compilerRun run = compileInCopy(folder / "main.cvx", "/L:STAT- /DIAG:LOG");
  fs::remove_all(folder);
  EXPECT_EQ(run.exitCode, 0);
  const std::string declaration =
      "class main\n    class predicates\n        run : () procedure ().\nend class\n\n";
  EXPECT_EQ(sections(run.log, "P03: Semantic Tree"), std::vector<std::string>{declaration});
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  EXPECT_EQ(analyses[0], declaration);
  EXPECT_EQ(analyses[1],
            declaration +
                "implement _global\n    clauses\n        goal() :-\n            main::run().\nend "
                "implement\n\n"
                "implement main\n    clauses\n        run() :-\n            succeed.\nend implement\n\n");
}

} // namespace
} // namespace cvx::compiler::testing
