// The list runner (see runList.h): one copy of the process per line, each given the line's words
// as its command line.
#include "cvxexec/runList.h"

#include "cvxexec/inputFile.h"
#include "cvxexec/runner.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace cvx::exec {

namespace {
// Splits the line at white space only, so quotes do not group words. The argv pointers are taken
// after the last word is added: growing the vector could move the strings and their characters.
// The closing null is not counted in argc.
int runLine(void* line) {
  std::istringstream words(*static_cast<const std::string*>(line));
  std::vector<std::string> arguments{"cvxexec"};
  for (std::string word; words >> word;) arguments.push_back(word);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return runCommandLine(static_cast<int>(arguments.size()), argv.data());
}
} // namespace

int runEachCommandLine(const char* listFile, const char* outputFolder) {
  std::optional<std::vector<std::uint8_t>> list = readInputFile(listFile);
  if (!list) return loadFailureExitCode;
  std::istringstream lines(std::string(list->begin(), list->end()));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank lines are numbered and run too, which keeps run numbers equal to line numbers; such a
    // run has no arguments and ends with the usage code 2.
    ++number;
    const std::string folder = std::string(outputFolder) + "/" + std::to_string(number);
    std::optional<int> code =
        platform::runInProcessCopy(&runLine, &line, (folder + ".out").c_str(), (folder + ".err").c_str());
    // An empty result means that no copy was made, unlike a run that failed, so the remaining
    // lines are abandoned.
    if (!code) {
      std::fprintf(stderr, "cvxexec: run %d of %s: no copy of the process (%s)\n", number, listFile,
                   std::strerror(errno));
      return loadFailureExitCode;
    }
    std::printf("%d\n", *code);
  }
  std::fflush(stdout);
  return 0;
}

} // namespace cvx::exec
