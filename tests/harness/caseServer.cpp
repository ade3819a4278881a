// The server loop. Each request is run by a fork of the server made after the program's set-up:
// the case starts from the state a fresh start of the program would give it (no case sees what
// another left behind), pays neither a process start nor the set-up, and a crash ends only its
// copy, whose signal the server reports to the client. Many clients are served at once. A client
// that goes away before its case ends (ctest's time limit) has the case's copy killed.
#include "caseServer.h"

#include "caseChannel.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace cvx::testharness {

namespace {

// A server with no request and no case running for this long ends (CVX_CASE_SERVER_IDLE_MS sets
// another time): the cases of a program come in bursts during a ctest run.
int idleMilliseconds() {
  const char* text = std::getenv("CVX_CASE_SERVER_IDLE_MS");
  const int chosen = text ? std::atoi(text) : 0;
  return chosen > 0 ? chosen : 15000;
}

struct fileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const fileIdentity& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

// The program file as it is now: a rebuilt program must not be served by its old copy.
fileIdentity programFile(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return {};
  return {s.st_dev, s.st_ino, s.st_mtim};
}

std::string ownPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string nameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The client's folder and environment, plus the variables the program's set-up added to its own
// (which a fresh start of the program would have too).
bool enterClientsWorld(const caseRequest& request) {
  if (chdir(request.folder.c_str()) != 0) return false;
  std::set<std::string> named;
  for (const std::string& entry : request.environment) named.insert(nameOf(entry));
  std::vector<std::string> entries = request.environment;
  for (char** entry = environ; *entry; ++entry)
    if (!named.count(nameOf(*entry))) entries.emplace_back(*entry);
  clearenv();
  for (const std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && equals > 0)
      setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
  return true;
}

// In the copy made for one case: runs it with the client's output and error, sends the result
// and ends without the program's exit-time clean-up, which belongs to the server.
[[noreturn]] void runCase(const caseRequest& request, int output, int error, int connection) {
  signal(SIGTERM, SIG_DFL);
  int result = 1;
  if (enterClientsWorld(request)) {
    dup2(output, 1);
    dup2(error, 2);
    close(output);
    close(error);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // what a crashing case printed reaches its client
    GTEST_FLAG_SET(filter, request.name);
    GTEST_FLAG_SET(also_run_disabled_tests, true);
    result = RUN_ALL_TESTS();
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  char ended[1 + sizeof result] = {caseEnded};
  std::memcpy(ended + 1, &result, sizeof result);
  (void)writeAll(connection, ended, sizeof ended);
  _exit(result);
}

struct runningCase {
  int connection;
  int processHandle; // a pidfd: readable when the copy ended
};

void finish(pid_t copy, const runningCase& running) {
  int status = 0;
  while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
  }
  // After the copy's own `caseEnded` the client has gone: this finds no reader.
  const int number = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
  char end[1 + sizeof number] = {WIFSIGNALED(status) ? caseKilled : caseExited};
  std::memcpy(end + 1, &number, sizeof number);
  (void)writeAll(running.connection, end, sizeof end);
  close(running.connection);
  close(running.processHandle);
}

volatile std::sig_atomic_t askedToEnd = 0;

void onEndRequest(int) {
  askedToEnd = 1;
}

} // namespace

int serveCases(const std::string& address) {
  // A client that starts the server hands it the descriptor to report on; a server started by hand
  // has none there, and its listener may take that number, which must then stay open.
  const bool reportsReady = fcntl(readyDescriptor, F_GETFD) >= 0;
  const int listener = listenAt(address);
  if (listener < 0) return 1; // another server holds the address: the client connects to it
  if (reportsReady) {
    (void)!write(readyDescriptor, &serverReady, 1);
    close(readyDescriptor);
  }
  std::cout.flush();
  std::fflush(nullptr);
  const std::string path = ownPath();
  const fileIdentity started = programFile(path);
  const int idle = idleMilliseconds();
  std::map<pid_t, runningCase> running;
  bool outOfDate = false; // the program was rebuilt: no new case, the address left to a new server
  // SIGTERM (scripts/reap-after when ctest is done) ends the server as running idle out would, with
  // the program's exit-time clean-up; a case under way is waited for.
  struct sigaction ending {};
  ending.sa_handler = onEndRequest;
  sigaction(SIGTERM, &ending, nullptr);
  for (;;) {
    if (askedToEnd && !outOfDate) {
      outOfDate = true;
      close(listener);
    }
    std::vector<pollfd> watched;
    std::vector<pid_t> owners;
    if (!outOfDate) watched.push_back({listener, POLLIN, 0});
    for (const auto& [copy, r] : running) {
      watched.push_back({r.processHandle, POLLIN, 0});
      watched.push_back({r.connection, POLLRDHUP, 0});
      owners.push_back(copy);
    }
    if (watched.empty()) return 0;
    const int ready = poll(watched.data(), watched.size(), running.empty() ? idle : -1);
    if (ready == 0) return 0;
    if (ready < 0) continue;
    const std::size_t first = outOfDate ? 0 : 1;
    for (std::size_t i = 0; i < owners.size(); ++i) {
      const pollfd& ended = watched[first + 2 * i];
      const pollfd& client = watched[first + 2 * i + 1];
      if (!ended.revents && (client.revents & (POLLRDHUP | POLLHUP | POLLERR))) kill(owners[i], SIGKILL);
      if (ended.revents || (client.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
        finish(owners[i], running[owners[i]]);
        running.erase(owners[i]);
      }
    }
    if (!outOfDate && (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
      outOfDate = true; // a listener that cannot accept: end once the cases under way are done
      close(listener);
      continue;
    }
    if (outOfDate || !(watched[0].revents & POLLIN)) continue;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    std::vector<int> descriptors;
    const bool ownUser =
        getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid();
    const std::optional<caseRequest> request =
        ownUser ? receiveRequest(connection, descriptors) : std::nullopt;
    const bool current = programFile(path) == started;
    if (!request || descriptors.size() != 2 || !current) {
      // Closing without `caseStarted` sends the client to a fresh copy of the program.
      for (int d : descriptors) close(d);
      close(connection);
      if (!current) {
        outOfDate = true; // ends once the cases under way are done
        close(listener);
      }
      continue;
    }
    const pid_t copy = writeAll(connection, &caseStarted, 1) ? fork() : -1;
    if (copy == 0) {
      close(listener);
      runCase(*request, descriptors[0], descriptors[1], connection);
    }
    close(descriptors[0]);
    close(descriptors[1]);
    const int handle = copy > 0 ? static_cast<int>(syscall(SYS_pidfd_open, copy, 0)) : -1;
    if (copy > 0 && handle >= 0) {
      running[copy] = {connection, handle};
    } else {
      if (copy > 0) {
        kill(copy, SIGKILL);
        waitpid(copy, nullptr, 0);
      }
      close(connection);
    }
  }
}

} // namespace cvx::testharness
