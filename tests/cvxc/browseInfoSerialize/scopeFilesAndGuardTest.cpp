// Scope file names, the file guard between processes, and the all-scopes table.
#include "cvxc/browseInfoSerialize/browseRecord/browseScopesInfoFile.h"
#include "cvxc/browseInfoSerialize/browseRecord/fileGuard.h"
#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"
#include "platform/namedMutex.h"
#include "recordBytes.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace cvx::compiler::browseInfoSerialize;
using namespace browseTestBytes;

// One call of _getScopeFileName and the name it must give. An empty directory expects the bare
// file name, with no separator in front.
struct nameCase {
  std::u16string scope;
  std::uint32_t parameters;
  std::uint8_t kind;
  std::u16string directory;
  std::u16string expected;
};

TEST(scopeFileNames, formsTheFileOfEachScope) {
  // A separator is added to the directory only when it lacks one, and backslashes inside the scope
  // become $. The brace part is replaced by _$ and the count only when both are there: map{K,V}
  // with 2 gives map_$2, while x with 3 and x{A} with 0 stay as they are. p{A}{B} is cut at its
  // first brace. A kind without a suffix of its own, here 7, gives _unknown.
  const nameCase cases[] = {
      {u"list", 0, 1, u"D:\\brw", u"D:\\brw\\list_cl.Scope"},
      {u"list", 0, 1, u"D:\\brw\\", u"D:\\brw\\list_cl.Scope"},
      {u"ns\\reader", 0, 0, u"", u"ns$reader_i.Scope"},
      {u"a\\b\\c", 0, 1, u"", u"a$b$c_cl.Scope"},
      {u"map{K,V}", 2, 2, u"", u"map_$2_cvx.Scope"},
      {u"x", 3, 1, u"", u"x_cl.Scope"},
      {u"x{A}", 0, 1, u"", u"x{A}_cl.Scope"},
      {u"p{A}{B}", 1, 0, u"", u"p_$1_i.Scope"},
      {u"q", 0, 7, u"", u"q_unknown.Scope"},
  };
  for (const nameCase& row : cases)
    EXPECT_EQ(_getScopeFileName(row.scope, row.parameters, row.kind, row.directory), row.expected);
  EXPECT_EQ(_getScopeInfoFileName(u"D:\\brw"), u"D:\\brw\\timeAndFingerPrint.ScopeInfo");
}

// Only the last extension is cut, so a.b.Scope keeps a.b. The directory is dropped as well, so
// files of the same base name in different directories share one mutex.
TEST(fileGuard, namesTheMutexAfterTheBaseName) {
  EXPECT_EQ(fileGuardName(u"Z:\\out\\x_cl.Scope"), u"qzb_x_cl");
  EXPECT_EQ(fileGuardName(u"Z:\\out\\a.b.Scope"), u"qzb_a.b");
  EXPECT_EQ(fileGuardName(u"Z:\\out\\noext"), u"qzb_noext");
  EXPECT_EQ(fileGuardName(u"Z:\\out\\timeAndFingerPrint.ScopeInfo"), u"qzb_timeAndFingerPrint");
}

class fileGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side from meeting in one lock directory
    // and waiting for each other's mutexes.
    directory_ = std::filesystem::temp_directory_path() / ("cvx-guard-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    ::setenv("CVX_LOCK_DIR", directory_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CVX_LOCK_DIR");
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path directory_;
};

TEST_F(fileGuardTest, anOperationThatRaisesLeavesTheMutexReleased) {
  EXPECT_THROW(guardFileOperation(u"Z:\\o\\x_cl.Scope", [] { throw std::runtime_error("inner"); }),
               std::runtime_error);
  bool ran = false;
  // Another directory but the same base name, so this call comes back to the mutex qzb_x_cl that
  // the raising operation held.
  guardFileOperation(u"Z:\\other\\x_cl.Scope", [&ran] { ran = true; });
  EXPECT_TRUE(ran);
  // The _dt form hands the operation's own bool back to the caller.
  EXPECT_FALSE(guardFileOperation_dt(u"Z:\\o\\x_cl.Scope", [] { return false; }));
  EXPECT_TRUE(guardFileOperation_dt(u"Z:\\o\\x_cl.Scope", [] { return true; }));
}

TEST_F(fileGuardTest, guardedOperationsDoNotNest) {
  // The two names differ, so the refusal is about nesting itself and not about taking one mutex
  // twice.
  EXPECT_THROW(guardFileOperation(u"a.Scope", [] { guardFileOperation(u"b.Scope", [] {}); }),
               std::logic_error);
  bool ran = false;
  // The refusal passed through the outer guard as an exception, and a.Scope must be free again
  // after it.
  guardFileOperation(u"a.Scope", [&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(fileGuardTest, aFailingWaitRaisesBeforeTheOperationRuns) {
  // A lock directory that cannot be created: the mutex cannot be made.
  ::setenv("CVX_LOCK_DIR", "/proc/cvx-no-such-lock-dir", 1);
  bool ran = false;
  EXPECT_THROW(guardFileOperation(u"a.Scope", [&ran] { ran = true; }), std::system_error);
  EXPECT_FALSE(ran);
}

// The lock directory is checked once per process; one that vanished between two operations is
// made again, and one of another kind is refused also after a good one was used.
TEST_F(fileGuardTest, aLockDirectoryThatVanishedIsMadeAgain) {
  bool ran = false;
  guardFileOperation(u"a.Scope", [&ran] { ran = true; });
  std::filesystem::remove_all(directory_);
  ran = false;
  guardFileOperation(u"a.Scope", [&ran] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(std::filesystem::is_directory(directory_));

  // It lies inside directory_, so TearDown removes it too.
  const std::filesystem::path notDirectory = directory_ / "plain";
  // The unnamed stream is closed at the end of this statement, so the file is there before the
  // variable points to it.
  std::ofstream(notDirectory) << "x";
  ::setenv("CVX_LOCK_DIR", notDirectory.c_str(), 1);
  EXPECT_THROW(guardFileOperation(u"a.Scope", [] {}), std::system_error);
}

// A child process holds qzb_x_cl; the parent's guarded operation waits until the child dies.
TEST_F(fileGuardTest, waitsForAnotherProcessAndGoesOnWhenItDies) {
  // The child writes a byte once it holds the mutex. Without this signal the parent's thread could
  // take the mutex first and the test would show nothing.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto mutex = cvx::platform::namedMutex::createOrOpen(u"qzb_x_cl");
    mutex->wait();
    char signal = 1;
    // _exit ends the child without running the test program's exit handlers a second time.
    if (::write(ready[1], &signal, 1) != 1) ::_exit(2);
    // The child never releases the mutex itself, so only its death can let the parent go on.
    for (;;) ::pause();
  }
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  std::atomic<bool> ran{false};
  std::thread parent([&ran] { guardFileOperation(u"Z:\\out\\x_cl.Scope", [&ran] { ran = true; }); });
  // Gives the thread time to reach the wait. An operation that did not wait would have set ran by
  // now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ran.load());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Returns only when the guarded operation has ended, so a mutex that stayed held after the kill
  // would hang the test here.
  parent.join();
  EXPECT_TRUE(ran.load());
  ::close(ready[0]);
  ::close(ready[1]);
}

using result = browseScopesInfoFile::result;

TEST(browseScopesInfoFile, theFirstEntryOfNameAndKindDecides) {
  const auto table = browseScopesInfoFile::fromBytes(
      browseScopesInfoFile::toBytes({{u"A", 1, 10, 5}, {u"A", 1, 20, 5}, {u"B", 0, 0x100000000ull, 6}}));
  EXPECT_EQ(table._checkScopeInfo(u"A", 1, 10, 5), result::sameinfo);
  // The second entry matches exactly, but the search stops at the first A of kind 1, whose stamp
  // is 10.
  EXPECT_EQ(table._checkScopeInfo(u"A", 1, 20, 5), result::changedinfo);
  EXPECT_EQ(table._checkScopeInfo(u"A", 1, 10, 6), result::changedinfo);
  EXPECT_EQ(table._checkScopeInfo(u"A", 2, 10, 5), result::noinfo);
  EXPECT_EQ(table._checkScopeInfo(u"a", 1, 10, 5), result::noinfo);
  EXPECT_EQ(table._checkScopeInfo(u"B", 0, 0x100000000ull, 6), result::sameinfo);
  // The low half of 0x100000000 is 0, so a comparison of only 32 bits would wrongly find the same
  // stamp.
  EXPECT_EQ(table._checkScopeInfo(u"B", 0, 0, 6), result::changedinfo);
}

TEST(browseScopesInfoFile, readsTheKnownLayout) {
  const bytes image =
      z(u"Corvex Info for All Scopes") + d(17) + d(1) + d(0) + z(u"A") + b({1}) + d(2) + d(1) + d(9);
  // The stamp is stored low half first: 0x100000002 becomes d(2) and then d(1).
  EXPECT_EQ(browseScopesInfoFile::toBytes({{u"A", 1, 0x100000002ull, 9}}), image);
  const auto table = browseScopesInfoFile::fromBytes(image);
  ASSERT_EQ(table.entries().size(), 1u);
  EXPECT_EQ(table.entries()[0].timeStamp, 0x100000002ull);
}

// A foreign header or another version reads as an empty table, while bytes that end too early
// raise.
TEST(browseScopesInfoFile, damagedOrForeignTablesNeverOverRead) {
  EXPECT_TRUE(browseScopesInfoFile::fromBytes(browseScopesInfoFile::toBytes({})).entries().empty());
  const bytes foreign = z(u"Corvex Scope Info") + d(17) + d(1) + d(0) + z(u"A") + b({1}) + d(2) + d(1) + d(9);
  EXPECT_TRUE(browseScopesInfoFile::fromBytes(foreign).entries().empty());
  const bytes otherVersion = z(u"Corvex Info for All Scopes") + d(18) + d(1) + d(0);
  EXPECT_TRUE(browseScopesInfoFile::fromBytes(otherVersion).entries().empty());
  bytes truncated = browseScopesInfoFile::toBytes({{u"A", 1, 2, 3}});
  // Leaves three of the four bytes of the last fingerprint.
  truncated.pop_back();
  EXPECT_THROW(browseScopesInfoFile::fromBytes(truncated), std::runtime_error);
  // One UTF-16 unit with no terminating 0 after it, so even the header text has no end.
  EXPECT_THROW(browseScopesInfoFile::fromBytes(bytes{'C', 0}), std::runtime_error);
}

} // namespace
