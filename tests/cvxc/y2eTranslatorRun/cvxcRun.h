// Runs the built compiler in a fresh scratch directory over the files a case writes there, and
// gives back its exit code and its listing without the lines that vary from run to run (the
// "Compiling file", timing and end lines); runCases checks a table of such runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cvx::compiler::testing {

struct cvxcResult {
  int exitCode = -1;
  std::string diagnostics; // one line per diagnostic or "See also", "\n" after each
};

using sourceFiles = std::vector<std::pair<std::string, std::string>>;

inline cvxcResult runCvxc(const sourceFiles& files, const std::string& arguments) {
  namespace fs = std::filesystem;
  static int serial = 0;
  const fs::path directory =
      fs::temp_directory_path() / ("cvxc-y2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  fs::remove_all(directory);
  fs::create_directories(directory);
  for (const auto& [name, text] : files) {
    fs::create_directories((directory / name).parent_path());
    std::ofstream(directory / name, std::ios::binary) << text;
  }
  const std::string command =
      "cd '" + directory.string() + "' && '" CVXC_PROGRAM "' " + arguments + " > out.txt 2>&1 < /dev/null";
  const int status = std::system(command.c_str());
  cvxcResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Full names of the scratch directory's files show as "<dir>\name".
  std::string shown = "Z:" + directory.string();
  for (char& c : shown)
    if (c == '/') c = '\\';
  std::ifstream out(directory / "out.txt");
  std::string line;
  while (std::getline(out, line)) {
    if (line.rfind("Compiling file", 0) == 0 || line.rfind("Compiled ", 0) == 0 ||
        line.rfind("Compilation terminated", 0) == 0)
      continue;
    for (std::size_t at = line.find(shown); at != std::string::npos; at = line.find(shown, at))
      line.replace(at, shown.size(), "<dir>");
    result.diagnostics += line + "\n";
  }
  fs::remove_all(directory);
  return result;
}

// One compilation of a table: the files (the first one is compiled), the options, and the exact
// diagnostics and exit code it must give.
struct translationCase {
  const char* name;
  sourceFiles files;
  const char* options;
  std::string diagnostics;
  int exitCode;
};

inline void runCases(const std::vector<translationCase>& cases) {
  for (const translationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const cvxcResult result = runCvxc(c.files, std::string(c.options) + " " + c.files.front().first);
    EXPECT_EQ(result.diagnostics, c.diagnostics);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

} // namespace cvx::compiler::testing
