// Process services over POSIX.
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace cvx::platform {

std::uint32_t getCurrentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

void yieldTimeSlice() {
  sched_yield();
}

std::string replaceProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return "no program";
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // What the program wrote so far must come out before the one that replaces it writes.
  std::fflush(nullptr);
  execvp(argv[0], argv.data());
  return std::strerror(errno);
}

} // namespace cvx::platform
