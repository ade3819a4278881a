// Random command lines through the whole run (bounded, fixed seed): options with good and bad
// names, values and modifiers, existing and missing sources, command files (missing, nested,
// self-including), quotes, comments and blanks. Every run must end with exit code 0, 1 or 2;
// a crash, hang or escaping exception fails the test.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace cvx::compiler {
namespace {

namespace fs = std::filesystem;

const char16_t* const fragments[] = {
    u"a.cvx",
    u"missing.cvx",
    u"\"a.cvx\"",
    u"\"\"",
    u"/L:STAT-",
    u"/L:STAT+",
    u"/Listing:NONE",
    u"/NOL",
    u"/DIAG:LOG",
    u"/DIAG:TIME",
    u"/DIAG:CSVTIME",
    u"/DIAG:MEMORY",
    u"/DIAG:TIME,LOG",
    u"/SYNTAX",
    u"/bogus",
    u"/nocheck:x",
    u"/CHECK:range-,stack",
    u"/CHECK:",
    u"/W:507*",
    u"/W:ASERROR+",
    u"/MAXE:0",
    u"/MAXE:ten",
    u"/LISTINGFILE:out.lst",
    u"/LISTINGFILE:nodir/x.lst",
    u"/OBJECTDIR:nodir",
    u"/OBJECTDIR:obj",
    u"/ver",
    u"/?",
    u"@cmd.txt",
    u"@self.txt",
    u"@missing.txt",
    u"#",
    u"\"",
    u"/",
    u"-",
    u"@",
    u"/GOAL:PROC",
    u"/G:PROC",
    u"-debug:full",
    u"/DEBUGDIR:obj",
    u"/KOYLISTING:koy.txt",
    u"/REDIRECT:x",
    u"/MACHINE:X64",
    u"/PROFILE:MIN",
};

std::u16string randomCommandLine(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> count(0, 6);
  std::u16string line;
  for (int n = count(random); n > 0; --n) {
    if (!line.empty()) line += random() % 5 == 0 ? u"\t" : u" ";
    line += fragments[pick(random)];
  }
  return line;
}

TEST(RunFuzz, RandomCommandLinesEndWithAnExitCodeOfTheRun) {
  fs::path directory =
      fs::temp_directory_path() / ("cvxc-runfuzz-" + std::to_string(platform::getCurrentProcessId()));
  fs::create_directories(directory / "obj");
  fs::path previous = fs::current_path();
  fs::current_path(directory);
  std::ofstream("a.cvx") << "class a\nend class a\n";
  std::ofstream("cmd.txt") << "# options\n/L:STAT- @inner.txt\n\"a.cvx\" # comment\n";
  std::ofstream("inner.txt") << "/DIAG:LOG\r\n-SYNTAX\r\n";
  std::ofstream("self.txt") << "@self.txt a.cvx\n";

  // In a child process, with the listing on the console thrown away.
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/null", "w", stdout)) std::exit(4);
        std::mt19937 random(20261212);
        for (int run = 0; run < 1000; ++run) {
          messageMgr::reset();
          compilerState::reset();
          log::resetForTesting();
          main::resetForTesting();
          resetDriverForTesting();
          std::u16string line = randomCommandLine(random);
          main::commandLineCompiler(line);
          if (GetApplicationExitCode() > 2) std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  fs::current_path(previous);
  fs::remove_all(directory);
}

} // namespace
} // namespace cvx::compiler
