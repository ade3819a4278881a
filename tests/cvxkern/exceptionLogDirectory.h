// A temporary current directory for tests that read the kernel's exception log, which is written
// to "cvxkernExceptions.log" in the current directory. Tests hold one as a member and call enter()
// from SetUp and leave() from TearDown.
#pragma once

#include "cvxkern/errors.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace cvx::kernel::test {

class ExceptionLogDirectory {
public:
  void enter() {
    char pattern[] = "/tmp/cvxkernlogXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  // Turns the log off, removes it and returns to the previous directory.
  void leave() {
    SetExceptionLogLevel(0);
    std::remove("cvxkernExceptions.log");
    EXPECT_EQ(chdir(previous_), 0);
    rmdir(directory_.c_str());
  }
  static std::string logText() {
    std::ifstream in("cvxkernExceptions.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  std::string directory_;
  char previous_[4096];
};

} // namespace cvx::kernel::test
