// Compiles 100, 400 and 1,000 small sources in one run, in a folder of 5,000 files, and prints
// the time per source: every output name is keyed once and each folder listed at most once per
// change, so the time per source stays flat as the number of sources grows.
#include "platform/process.h"
#include "sourcesRun.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double compileSeconds(int sources) {
  const auto start = Clock::now();
  cvx::bench::compileSourcesInOneRun(sources);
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
