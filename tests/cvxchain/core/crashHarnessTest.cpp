// The kill -9 harness: a child process runs seeded transactions on a database file and reports
// each commit on a pipe; it is killed at a random moment, or kills itself at its k-th write or
// flush, so every storage call is hit. The parent reopens the file with a normal Open (never
// refused as marked), runs the checker, and finds exactly the state of the last reported commit
// or of the next one, as a memory database replaying the same seed holds it. A second test lets
// several writers share one file and kills one of them; the survivors recover and go on.
// By default the first test kills few enough writers to stay short while still stopping one at each
// storage call a round makes; CVX_CRASH_KILLS=<n> asks for n kills (for example 2000) for a long run
// after a change to the engine's storage.
#include "chainTestSupport.h"
#include "platform/lockableFile.h"
#include "snapshot.h"
#include "workload.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cvx::chain::test {
namespace {

constexpr int commitsPerRun = 12;
// A child is stopped at one of its first killableCalls storage calls (a round past its last call
// ends without a kill).
constexpr int killableCalls = 160;

// The kills one run makes: CVX_CRASH_KILLS, or a default that lets the rounds killed at a chosen
// storage call reach every one of them (the emulator runs each process far slower: fewer there).
int killTarget() {
  if (const char* asked = std::getenv("CVX_CRASH_KILLS")) return std::max(1, std::atoi(asked));
  return sizeof(void*) == 4 ? 120 : 2 * killableCalls + 40;
}

std::string fastFolder() {
  std::error_code e;
  if (std::filesystem::is_directory("/dev/shm", e)) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

std::vector<snapshot> replaySnapshots(engineKind kind, std::uint32_t seed, bool shared) {
  auto model = database::createMemory(kind, units("model"));
  std::vector<snapshot> states{takeSnapshot(*model)};
  // The memory model runs unshared: the same changes without the locks.
  runWorkload(*model, seed, commitsPerRun, false, [&](int) { states.push_back(takeSnapshot(*model)); });
  (void)shared;
  return states;
}

struct runResult {
  int lastCommit = 0;
  bool killed = false;
};

runResult runChild(engineKind kind, const std::string& path, std::uint32_t seed, bool shared, int killAtCall,
                   int killAfterMicros) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int calls = 0;
    if (killAtCall > 0)
      platform::setFileFaultHook([&](platform::fileOperation) {
        if (++calls == killAtCall) ::kill(::getpid(), SIGKILL);
        return platform::injectedFault::none;
      });
    try {
      std::u16string name = u"Z:\\harness";
      auto db = shared ? database::openShared(kind, path, name, 2, 1)
                       : database::openFile(kind, path, name, database::openMode::normal);
      runWorkload(*db, seed, commitsPerRun, shared, [&](int n) {
        unsigned char b = static_cast<unsigned char>(n);
        if (::write(fds[1], &b, 1) != 1) ::_exit(3);
      });
      db->close();
    } catch (const std::exception&) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (killAfterMicros >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicros));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  runResult result;
  unsigned char b;
  while (::read(fds[0], &b, 1) == 1) result.lastCommit = b;
  ::close(fds[0]);
  result.killed = WIFSIGNALED(status);
  EXPECT_TRUE(result.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child status " << status;
  return result;
}

TEST(CrashHarness, KilledWritersLoseNoCommit) {
  scratchFolder folder;
  std::string path = fastFolder() + "/cvxchain-harness-" + std::to_string(::getpid());
  std::mt19937 random(2024);
  const int killsWanted = killTarget();
  int kills = 0;
  int chosenRounds = 0;
  auto start = std::chrono::steady_clock::now();
  // A round killed at a random moment is no kill when the child ends first, which happens more
  // often on a loaded machine (the parent's sleep overshoots): the rounds are bounded generously.
  for (int round = 0; kills < killsWanted && round < killsWanted * 4; ++round) {
    engineKind kind = round % 2 ? engineKind::narrow : engineKind::wide;
    bool shared = (round / 2) % 2 == 1;
    std::uint32_t seed = 1 + round % 7;
    std::filesystem::remove(path + ".undo");
    database::createFile(kind, path, u"Z:\\harness")->close();
    // Half the rounds die at a chosen storage call, half at a random moment. The chosen calls step
    // through all of them in an order coprime to their number, so a short run reaches each one.
    int killAtCall = round % 4 < 2 ? 1 + chosenRounds++ * 53 % killableCalls : 0;
    int killAfter = killAtCall ? -1 : static_cast<int>(random() % 4000);
    runResult result = runChild(kind, path, seed, shared, killAtCall, killAfter);
    kills += result.killed;
    std::unique_ptr<database> db;
    ASSERT_EQ(
        errorOf([&] { db = database::openFile(kind, path, u"Z:\\harness", database::openMode::normal); }), 0u)
        << "round " << round;
    ASSERT_EQ(db->checkConsistency(), "") << "round " << round;
    snapshot found = takeSnapshot(*db);
    db->close();
    std::vector<snapshot> states = replaySnapshots(kind, seed, shared);
    bool atLast = found == states[result.lastCommit];
    bool atNext =
        result.lastCommit + 1 < static_cast<int>(states.size()) && found == states[result.lastCommit + 1];
    ASSERT_TRUE(atLast || atNext) << "round " << round << " last commit " << result.lastCommit;
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".undo");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << kills << " kills in " << seconds << " s\n";
  EXPECT_GE(kills, killsWanted);
}

TEST(CrashHarness, SharedWritersSurviveAKilledOne) {
  std::string path = fastFolder() + "/cvxchain-shared-" + std::to_string(::getpid());
  const int writers = 3, increments = sizeof(void*) == 4 ? 15 : 40;
  for (engineKind kind : {engineKind::wide, engineKind::narrow}) {
    std::filesystem::remove(path + ".undo");
    database::createFile(kind, path, u"Z:\\shared")->close();
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int w = 0; w < writers; ++w) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        try {
          auto db = database::openShared(kind, path, u"Z:\\shared", 2, 1);
          db->setRetry(1, 100000);
          unitString chain = units(("w" + std::to_string(w)).c_str());
          for (int i = 1; i <= increments; ++i) {
            db->beginTransaction(2);
            db->chainInsertBack(chain, bytesOf(std::to_string(i)));
            db->endTransaction();
            unsigned char b = static_cast<unsigned char>(i);
            if (::write(fds[1], &b, 1) != 1) ::_exit(3);
          }
          db->close();
        } catch (const std::exception&) {
          ::_exit(2);
        }
        ::_exit(0);
      }
      ::close(fds[1]);
      pids.push_back(pid);
      pipes.push_back(fds[0]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sizeof(void*) == 4 ? 300 : 30));
    ::kill(pids[0], SIGKILL);
    std::vector<int> reported(writers, 0);
    for (int w = 0; w < writers; ++w) {
      int status = 0;
      ::waitpid(pids[w], &status, 0);
      unsigned char b;
      while (::read(pipes[w], &b, 1) == 1) reported[w] = b;
      ::close(pipes[w]);
      if (w > 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "survivor " << w << " " << status;
      }
    }
    auto db = database::openFile(kind, path, u"Z:\\shared", database::openMode::normal);
    ASSERT_EQ(db->checkConsistency(), "");
    for (int w = 0; w < writers; ++w) {
      std::vector<binary> terms;
      unitString chain = units(("w" + std::to_string(w)).c_str());
      for (auto r = db->chainFirst(chain); r; r = db->chainNext(*r)) terms.push_back(db->refTerm(*r));
      int count = static_cast<int>(terms.size());
      EXPECT_TRUE(count == reported[w] || count == reported[w] + 1)
          << w << ": " << count << " vs " << reported[w];
      for (int i = 0; i < count; ++i) EXPECT_EQ(terms[i], bytesOf(std::to_string(i + 1)));
      if (w > 0) {
        EXPECT_EQ(count, increments);
      }
    }
    db->close();
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".undo");
}

} // namespace
} // namespace cvx::chain::test
