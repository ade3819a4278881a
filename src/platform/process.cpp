// Process services over POSIX.
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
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

namespace {
// Points the descriptor at the file, created or emptied; false when it cannot be opened.
bool redirect(int descriptor, const char* file) {
  const int opened = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (opened < 0) return false;
  const bool moved = dup2(opened, descriptor) == descriptor;
  close(opened);
  return moved;
}
} // namespace

std::optional<int> runInProcessCopy(int (*work)(void*), void* context, const char* outputFile,
                                    const char* errorFile) {
  // Output still buffered here belongs to this process, not to the copy's files.
  std::fflush(nullptr);
  const pid_t copy = fork();
  if (copy < 0) return std::nullopt;
  if (copy == 0) {
    if (!redirect(STDOUT_FILENO, outputFile) || !redirect(STDERR_FILENO, errorFile)) _exit(127);
    std::exit(work(context));
  }
  int status = 0;
  while (waitpid(copy, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace cvx::platform
