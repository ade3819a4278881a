// Runs the built compiler in a fresh scratch directory over the files a case writes there, and
// gives back its exit code and its listing without the lines that vary from run to run (the
// "Compiling file", timing and end lines) and the diagnostic logs it wrote; runCases checks a
// table of such runs.
#pragma once

#include "platform/textEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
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
  std::string log;         // the diagnostic logs written, in name order, in UTF-8 with "\n" line ends
};

// The text of a diagnostic log (UTF-16LE after a byte-order mark, CR LF line ends).
inline std::string readDiagnosticLog(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit != u'\r') text += unit;
  }
  return platform::utf16ToUtf8(text);
}

using sourceFiles = std::vector<std::pair<std::string, std::string>>;

// `shellSetUp`: commands run before the compiler in the same shell (a stack limit, say).
inline cvxcResult runCvxc(const sourceFiles& files, const std::string& arguments,
                          const std::string& shellSetUp = "") {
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
  const std::string command = "cd '" + directory.string() + "' && " +
                              (shellSetUp.empty() ? "" : shellSetUp + " && ") + "'" CVXC_PROGRAM "' " +
                              arguments + " > out.txt 2>&1 < /dev/null";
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
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.path().extension() == ".diaglog") logs.push_back(entry.path());
  std::sort(logs.begin(), logs.end());
  for (const fs::path& log : logs) result.log += readDiagnosticLog(log);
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
