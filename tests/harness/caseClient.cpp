// cvx_case_client PROGRAM ARGS...: the command of a ctest entry of one GoogleTest case. With a
// single --gtest_filter (the entries gtest_discover_tests writes) it has a resident copy of
// PROGRAM run the case with this process's output and exits with the case's code; a copy is
// started on first use and serves the later cases of the program. Any other command line (the
// listing of the cases, a run by hand), CVX_CASE_SERVER=off, or a server that cannot be reached
// runs PROGRAM itself.
#include "caseChannel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace cvx::testharness {
namespace {

// The case of a command line `--gtest_filter=CASE [--gtest_also_run_disabled_tests]`.
std::optional<std::string> singleCase(int argc, char** argv) {
  const char* filterOption = "--gtest_filter=";
  std::optional<std::string> name;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], filterOption, std::strlen(filterOption)) == 0 && !name)
      name = argv[i] + std::strlen(filterOption);
    else if (std::strcmp(argv[i], "--gtest_also_run_disabled_tests") != 0)
      return std::nullopt;
  }
  return name;
}

[[noreturn]] void runProgramItself(char** argv) {
  execv(argv[1], argv + 1);
  std::fprintf(stderr, "cvx_case_client: cannot run %s: %s\n", argv[1], std::strerror(errno));
  std::exit(127);
}

// Starts the program's server, detached from this process's output and session; true once it
// listens.
bool startServer(const std::string& program, const std::string& address) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int d = 0; d < 3; ++d)
    posix_spawn_file_actions_addopen(&actions, d, "/dev/null", d ? O_WRONLY : O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ready[1], readyDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&actions, readyDescriptor + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const std::string option = serverOption + address;
  char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()), nullptr};
  pid_t server;
  const int spawned = posix_spawn(&server, program.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ready[1]);
  char answer = 0;
  const bool listening = spawned == 0 && readAll(ready[0], &answer, 1) && answer == serverReady;
  close(ready[0]);
  return listening;
}

enum class outcome { ran, notStarted, exited, killed, ended };

// Asks the server at the address to run the case; `code` is the case's exit code when it ran.
outcome askServer(const std::string& address, const std::string& name, int& code) {
  const int connection = connectTo(address);
  if (connection < 0) return outcome::notStarted;
  char answer = 0;
  caseRequest request{name, std::filesystem::current_path().string(), {}};
  for (char** entry = environ; *entry; ++entry) request.environment.emplace_back(*entry);
  if (!sendRequest(connection, request, {1, 2}) || !readAll(connection, &answer, 1) ||
      answer != caseStarted) {
    close(connection);
    return outcome::notStarted;
  }
  char ended[1 + sizeof code];
  const bool finished = readAll(connection, ended, sizeof ended);
  close(connection);
  if (!finished) return outcome::ended;
  std::memcpy(&code, ended + 1, sizeof code);
  switch (ended[0]) {
  case caseEnded:
    return outcome::ran;
  case caseExited:
    return outcome::exited;
  case caseKilled:
    return outcome::killed;
  default:
    return outcome::ended;
  }
}

} // namespace
} // namespace cvx::testharness

int main(int argc, char** argv) {
  using namespace cvx::testharness;
  if (argc < 2) {
    std::fprintf(stderr, "usage: cvx_case_client PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const std::optional<std::string> name = singleCase(argc, argv);
  const char* setting = std::getenv("CVX_CASE_SERVER");
  char resolved[PATH_MAX];
  if (!name || (setting && std::strcmp(setting, "off") == 0) || !realpath(argv[1], resolved))
    runProgramItself(argv);
  const std::string program = resolved;
  const std::string address = serverAddress(program);
  // A server found may be just ending (idle, or its program rebuilt): then one is started afresh.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int code = 1;
    switch (askServer(address, *name, code)) {
    case outcome::ran:
      return code;
    case outcome::exited:
      std::fflush(stdout);
      std::fprintf(stderr,
                   "\ncvx_case_client: %s ended its program with exit code %d before reporting its result\n",
                   name->c_str(), code);
      return code;
    case outcome::killed:
      std::fflush(stdout);
      std::fprintf(stderr, "\ncvx_case_client: %s was ended by signal %d (%s); its output is above\n",
                   name->c_str(), code, strsignal(code));
      return 1;
    case outcome::ended:
      std::fflush(stdout);
      std::fprintf(stderr, "\ncvx_case_client: the server of %s went away; the case's output is above\n",
                   name->c_str());
      return 1;
    case outcome::notStarted:
      startServer(program, address); // fails harmlessly when another copy took the address first
      break;
    }
  }
  runProgramItself(argv);
}
