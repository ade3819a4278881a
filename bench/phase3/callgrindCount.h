// Instruction counts for the benchmarks' --instructions modes: this program run again under
// callgrind, counting only inside the functions its toggle patterns name (the machine-independent
// figure that a loaded machine does not disturb).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cvx::bench {

// This program's own path (under valgrind, /proc/self/exe would name valgrind); empty if unknown.
inline std::string ownProgramPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length <= 0 ? std::string() : std::string(self, std::size_t(length));
}

// Runs `valgrind --tool=callgrind` with the collection off at start, one --toggle-collect per
// pattern, then this program with the arguments, its output silenced; returns the profile's
// instruction total (its "summary:" or "totals:" line), 0 when valgrind failed. The profile is
// written to outFile and removed.
inline double callgrindInstructions(const std::vector<std::string>& patterns,
                                    const std::vector<std::string>& arguments, const std::string& outFile) {
  const std::string self = ownProgramPath();
  if (self.empty()) return 0;
  std::vector<std::string> options = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + outFile,
                                      "--collect-atstart=no"};
  for (const std::string& pattern : patterns) options.push_back("--toggle-collect=" + pattern);
  options.push_back(self);
  options.insert(options.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& option : options) argv.push_back(option.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execvp("valgrind", argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  std::ifstream profile(outFile);
  double instructions = 0;
  for (std::string line; std::getline(profile, line);)
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      instructions = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  std::remove(outFile.c_str());
  return instructions;
}

} // namespace cvx::bench
