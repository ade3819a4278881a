// Compiles 100, 400 and 1,000 small sources in one run, in a folder of 5,000 files, and prints
// the time per source: every output name is keyed once and each folder listed at most once per
// change, so the time per source stays flat as the number of sources grows.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "platform/process.h"
#include "platform/textEncoding.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double compileSeconds(int sources) {
  // The goal is a plain function: the command line waits for it here.
  static std::u16string commandLine;
  std::string line = "/L:STAT- /LISTINGFILE:run.lst";
  for (int i = 0; i < sources; ++i) line += " s" + std::to_string(i) + ".cvx";
  commandLine = cvx::platform::utf8ToUtf16(line);
  // Each compilation starts from the state of a fresh process.
  cvx::compiler::messageMgr::reset();
  cvx::compiler::compilerState::reset();
  cvx::compiler::log::resetForTesting();
  cvx::compiler::main::resetForTesting();
  cvx::compiler::resetDriverForTesting();
  const auto start = Clock::now();
  cvx::compiler::RunGoal([] {
    cvx::compiler::main::commandLineCompiler(commandLine);
    return std::uint32_t{0};
  });
  return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main() {
  const int folderSize = 5000;
  const int mostSources = 1000;
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      ("cvx-bench-manysources-" + std::to_string(cvx::platform::getCurrentProcessId()));
  std::filesystem::create_directories(directory);
  for (int i = 0; i < mostSources; ++i)
    std::ofstream(directory / ("s" + std::to_string(i) + ".cvx"), std::ios::binary)
        << "class c" << i << "\n  predicates\n    p : ().\nend class c" << i << "\n";
  for (int i = mostSources; i < folderSize; ++i)
    std::ofstream(directory / ("other" + std::to_string(i) + ".txt"), std::ios::binary) << "x\n";
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  for (int sources : {100, 400, mostSources}) {
    const double seconds = compileSeconds(sources);
    std::printf("%4d sources in a folder of %d files: %.3f s, %.3f ms per source\n", sources, folderSize,
                seconds, 1000 * seconds / sources);
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(directory);
  return 0;
}
