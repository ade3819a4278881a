// Large faulty and valid declarations through the built compiler: a chain of synonyms open and
// closed into a cycle, very many homonymous members of one scope (overloads told apart by their
// argument domains, and constants that all clash), and a long chain of supported interfaces closed
// into a cycle. Each is reported as a short program would be, without a machine frame per link and
// without comparing every member with every other.
#ifdef CVXC_PROGRAM
#include "goldenRun.h"

#include <fstream>
#include <functional>

namespace cvx::compiler::testing {
namespace {

compilerRun compileGenerated(const std::function<void(std::ostream&)>& write) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-scale-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  {
    std::ofstream out(directory / "scale.cvx");
    write(out);
  }
  const compilerRun run = compileInCopy(directory / "scale.cvx", "/L:STAT-");
  fs::remove_all(directory);
  return run;
}

constexpr int synonyms = 100000;

compilerRun compileSynonymChain(const std::string& last) {
  return compileGenerated([&](std::ostream& out) {
    out << "class c\n  domains\n";
    for (int i = 0; i + 1 < synonyms; ++i) out << "    d" << i << " = d" << i + 1 << ".\n";
    out << "    d" << synonyms - 1 << " = " << last << ".\nend class c\n";
  });
}

TEST(BadInputScaleRun, AnOpenChainOfSynonymsIsLinked) {
  const compilerRun run = compileSynonymChain("integer");
  EXPECT_EQ(run.listing, "Compiling file 'scale.cvx'\nCompilation terminated with code 0\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(BadInputScaleRun, AChainOfSynonymsClosedIntoACycleIsOneRecursiveDeclaration) {
  const compilerRun run = compileSynonymChain("d0");
  EXPECT_EQ(run.listing,
            "Compiling file 'scale.cvx'\nscale.cvx(3,5) : error c211: Recursive declaration 'd0'\n"
            "Compilation terminated with code 1\n");
  EXPECT_EQ(run.exitCode, 1);
}

constexpr int homonyms = 100000;

TEST(BadInputScaleRun, OverloadsToldApartByTheirDomainsAreValid) {
  const compilerRun run = compileGenerated([](std::ostream& out) {
    out << "class many\n  domains\n";
    for (int k = 0; k < homonyms; ++k) out << "    d" << k << " = f" << k << "(integer).\n";
    out << "  predicates\n";
    for (int k = 0; k < homonyms; ++k) out << "    p : (d" << k << ").\n";
    out << "end class many\n";
  });
  EXPECT_EQ(run.listing, "Compiling file 'scale.cvx'\nCompilation terminated with code 0\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(BadInputScaleRun, HomonymousConstantsEachClashWithTheFirst) {
  const compilerRun run = compileGenerated([](std::ostream& out) {
    out << "class many\n  constants\n";
    for (int k = 0; k < homonyms; ++k) out << "    x = " << k << ".\n";
    out << "end class many\n";
  });
  const std::string clash =
      "error c240: The declaration conflicts with another declaration of 'many::x' in the scope\n"
      "        scale.cvx(3,5) : See also\n";
  EXPECT_EQ(run.listing.substr(0, run.listing.find("scale.cvx(6,5)")),
            "Compiling file 'scale.cvx'\nscale.cvx(4,5) : " + clash + "scale.cvx(5,5) : " + clash);
  EXPECT_TRUE(run.listing.ends_with("Compilation terminated with code 1\n")) << run.listing;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(BadInputScaleRun, ASupportChainClosedIntoACycleIsReportedOnce) {
  constexpr int interfaces = 10000;
  const compilerRun run = compileGenerated([](std::ostream& out) {
    for (int i = 0; i < interfaces; ++i)
      out << "interface s" << i << " supports s" << (i + 1) % interfaces << "\nend interface s" << i << "\n";
  });
  EXPECT_EQ(run.listing, "Compiling file 'scale.cvx'\nscale.cvx(1,11) : error c235: The interface 's0' has "
                         "recursion for the interface 's9999' in the list of supported interfaces\n"
                         "Compilation terminated with code 1\n");
  EXPECT_EQ(run.exitCode, 1);
}

} // namespace
} // namespace cvx::compiler::testing
#endif
