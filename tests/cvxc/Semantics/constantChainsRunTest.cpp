// Long chains of constants through the built compiler: each constant names the next one, the
// first is asked for first. An open chain is calculated leaves first without a machine frame per
// link; a chain closed into a cycle is one c211, at the first constant, under its name.
#ifdef CVXC_PROGRAM
#include "goldenRun.h"

#include <fstream>

namespace cvx::compiler::testing {
namespace {

constexpr int chainLength = 100000;

compilerRun compileChain(const std::string& lastValue) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-chain-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  {
    std::ofstream out(directory / "chain.cvx");
    out << "class c\n  constants\n";
    for (int i = 0; i + 1 < chainLength; ++i) out << "    k" << i << " = k" << i + 1 << " + 1.\n";
    out << "    k" << chainLength - 1 << " = " << lastValue << ".\nend class c\n";
  }
  const compilerRun run = compileInCopy(directory / "chain.cvx", "/L:STAT-");
  fs::remove_all(directory);
  return run;
}

TEST(ConstantChainsRun, AnOpenChainIsCalculated) {
  const compilerRun run = compileChain("0");
  EXPECT_EQ(run.listing, "Compiling file 'chain.cvx'\nCompilation terminated with code 0\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(ConstantChainsRun, AChainClosedIntoACycleIsOneRecursiveDeclaration) {
  const compilerRun run = compileChain("k0");
  EXPECT_EQ(run.listing,
            "Compiling file 'chain.cvx'\nchain.cvx(3,5) : error c211: Recursive declaration 'k0'\n"
            "Compilation terminated with code 1\n");
  EXPECT_EQ(run.exitCode, 1);
}

} // namespace
} // namespace cvx::compiler::testing
#endif
