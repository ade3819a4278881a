// A small test program for the case server's own test: cases that pass, fail, crash, exit, count
// their runs in a process, move to another folder, meet side by side, and show which process ran
// them and which process started that one, and the address its server listens at.
#include "caseChannel.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int runs = 0;

TEST(fixture, passes) {
  std::printf("process %d parent %d\n", static_cast<int>(getpid()), static_cast<int>(getppid()));
}

TEST(fixture, printsAddress) {
  char path[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", path), nullptr);
  std::printf("address %s\n", cvx::testharness::serverAddress(path).c_str());
}

TEST(fixture, countsRuns) {
  std::printf("runs %d\n", ++runs);
}

TEST(fixture, exits) {
  std::exit(4);
}

TEST(fixture, fails) {
  EXPECT_EQ(1 + 1, 3) << "the failure text";
}

TEST(fixture, crashes) {
  std::printf("about to crash\n");
  std::abort();
}

TEST(fixture, changesFolder) {
  ASSERT_EQ(chdir("/"), 0);
}

TEST(fixture, printsFolder) {
  std::printf("folder %s\n", std::filesystem::current_path().c_str());
}

// Each run leaves a mark in CVX_FIXTURE_MEETING and waits until three marks are there: three
// cases asked for at once must run at once.
TEST(fixture, meets) {
  const char* folder = std::getenv("CVX_FIXTURE_MEETING");
  ASSERT_NE(folder, nullptr);
  const std::filesystem::path meeting(folder);
  std::filesystem::create_directories(meeting);
  std::FILE* mark = std::fopen((meeting / std::to_string(getpid())).c_str(), "w");
  ASSERT_NE(mark, nullptr);
  std::fclose(mark);
  for (int waited = 0; waited < 600; ++waited) {
    const auto marks = std::distance(std::filesystem::directory_iterator(meeting), {});
    if (marks >= 3) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "the other cases did not run at the same time";
}

} // namespace
