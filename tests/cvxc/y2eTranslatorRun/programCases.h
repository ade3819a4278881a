// The sources of a test folder, and tests over them with one case per program, so that ctest
// runs each program as an entry of its own and a failure names the program.
#pragma once

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::testing {

namespace fs = std::filesystem;

// The .cvx files of a folder, in name order.
inline std::vector<fs::path> sourcesIn(const fs::path& folder) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".cvx") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

// A test over the programs of a folder, one case per program (so ctest runs and names each one):
// the parameter is the source's path, kept as a string, which test names print plainly.
//   class faultyProgram : public programCase {};
//   TEST_P(faultyProgram, GivesItsGoldenListing) { const fs::path source = GetParam(); ... }
//   INSTANTIATE_TEST_SUITE_P(Semantics, faultyProgram, programsIn(folder), programCaseName);
// A folder without programs leaves the suite uninstantiated, which GoogleTest reports as a failure.
using programCase = ::testing::TestWithParam<std::string>;

inline auto programsIn(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const fs::path& source : sourcesIn(folder)) paths.push_back(source.string());
  return ::testing::ValuesIn(paths);
}

// The case's name: the source's file name without its extension.
inline std::string programCaseName(const ::testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).stem().string();
}

} // namespace cvx::compiler::testing
