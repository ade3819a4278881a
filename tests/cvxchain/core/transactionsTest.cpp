// Transactions and locks between openings of one file: other processes (synchronised by pipes) or
// a second opening in this process, whose locks exclude ours just the same. The lock bytes are read
// back from /proc/locks.
#include "chainTestSupport.h"
#include "platform/lockableFile.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cvx::chain::test {
namespace {

// The byte ranges locked on a file, as /proc/locks lists them.
std::vector<std::pair<std::uint64_t, std::uint64_t>> lockedRanges(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::ifstream in("/proc/locks");
  for (std::string line; std::getline(in, line);) {
    auto at = line.find(inode);
    if (at == std::string::npos || line.find("OFDLCK") == std::string::npos) continue;
    std::istringstream rest(line.substr(at + inode.size()));
    std::string start, end;
    rest >> start >> end;
    ranges.emplace_back(std::stoull(start), end == "EOF" ? ~0ull : std::stoull(end));
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

bool hasRange(const std::string& path, std::uint64_t from, std::uint64_t to) {
  for (auto& r : lockedRanges(path))
    if (r.first == from && r.second == to) return true;
  return false;
}

// Runs `body` in a child process; the child writes one byte to `ready` when it reached its
// waiting point and exits with the code `body` returns.
pid_t inChild(const std::function<int(int ready)>& body, int& readyRead) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int code = 99;
    try {
      code = body(fds[1]);
    } catch (const chainError& e) {
      code = static_cast<int>(e.code() - 1300);
    } catch (...) {
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  readyRead = fds[0];
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void signal(int fd) {
  char b = 1;
  if (::write(fd, &b, 1) != 1) std::abort();
}

void await(int fd) {
  char b;
  if (::read(fd, &b, 1) != 1) std::abort();
}

class Transactions : public ::testing::Test {
protected:
  void SetUp() override {
    path = folder.path("shared");
    database::createFile(engineKind::wide, path, u"Z:\\shared")->close();
  }
  std::unique_ptr<database> share(std::uint8_t access = 2) {
    return database::openShared(engineKind::wide, path, u"Z:\\shared", access, 1);
  }
  scratchFolder folder;
  std::string path;
};

TEST_F(Transactions, CallsNeedATransactionAndStartsAreCounted) {
  auto db = share();
  EXPECT_EQ(errorOf([&] { db->chainFirst(units("c")); }), notInTransaction);
  EXPECT_EQ(errorOf([&] { db->endTransaction(); }), notInTransaction);
  db->beginTransaction(2);
  db->setRetry(0, 0);
  EXPECT_EQ(errorOf([&] { db->beginTransaction(1); }), alreadyOpenTransaction);
  db->endTransaction();
  auto readOnly = share(1);
  EXPECT_EQ(errorOf([&] { readOnly->beginTransaction(2); }), writeRoTransaction);
  readOnly->beginTransaction(1);
  EXPECT_EQ(errorOf([&] { readOnly->chainInsertBack(units("c"), bytesOf("x")); }), updatingRoTransaction);
  readOnly->endTransaction();
  // A database that is not shared is always in its transaction: a start waits and gives up.
  auto plain = database::createMemory(engineKind::wide, units("m"));
  plain->setRetry(1, 3);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorOf([&] { plain->beginTransaction(2); }), alreadyOpenTransaction);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  plain->endTransaction();
  plain->beginTransaction(2);
  plain->setRetry(1, -5); // a negative count makes no attempt
  EXPECT_EQ(plain->stored().retryCount, 0u);
}

TEST_F(Transactions, ReadersShareAndAWaitingWriterHoldsTheGate) {
  auto reader = share();
  reader->beginTransaction(1);
  std::uint32_t slot = reader->stored().readerSlot;
  EXPECT_TRUE(hasRange(path, 321 + slot, 321 + slot));
  int ready;
  pid_t otherReader = inChild(
      [&](int fd) {
        auto db = share();
        db->beginTransaction(1);
        signal(fd);
        db->endTransaction();
        return 0;
      },
      ready);
  await(ready);
  EXPECT_EQ(waitFor(otherReader), 0);
  ::close(ready);
  pid_t writer = inChild(
      [&](int fd) {
        auto db = share();
        db->setRetry(1, 300); // about 3 s of attempts: long enough for a loaded machine
        signal(fd);
        db->beginTransaction(2);
        return 0;
      },
      ready);
  await(ready);
  // The waiting writer takes the gate soon after it signalled; poll rather than sleep a fixed
  // time, which a loaded machine can overrun.
  auto gateDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!hasRange(path, 320, 320) && std::chrono::steady_clock::now() < gateDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(hasRange(path, 320, 320)); // the waiting writer holds the gate
  auto late = share();
  late->setRetry(1, 2);
  EXPECT_EQ(errorOf([&] { late->beginTransaction(1); }), timeOutTransaction);
  EXPECT_EQ(waitFor(writer), int(timeOutTransaction - 1300));
  ::close(ready);
  reader->endTransaction();
  EXPECT_TRUE(lockedRanges(path).size() <= 4); // only the share markers of our openings remain
  late->beginTransaction(2);
  EXPECT_TRUE(hasRange(path, 321, 575));
  late->endTransaction();
}

TEST_F(Transactions, ReaderBytesCollideAndMoveOn) {
  // The second reader drawn onto the first one's byte takes the next, the last byte wrapping to 0.
  auto saved = database::randomSource;
  for (auto [drawn, moved] : {std::pair<std::uint32_t, std::uint32_t>{7, 8}, {254, 0}}) {
    database::randomSource = [drawn = drawn](std::uint32_t) { return drawn; };
    auto first = share();
    auto second = share();
    second->setRetry(1, 5);
    first->beginTransaction(1);
    second->beginTransaction(1);
    EXPECT_EQ(first->stored().readerSlot, drawn);
    EXPECT_EQ(second->stored().readerSlot, moved);
    EXPECT_TRUE(hasRange(path, 321 + drawn, 321 + drawn));
    EXPECT_TRUE(hasRange(path, 321 + moved, 321 + moved));
    first->endTransaction();
    second->endTransaction();
  }
  database::randomSource = saved;
}

TEST_F(Transactions, OtherOpeningsChangesAreReloaded) {
  auto writer = share();
  auto reader = share();
  writer->beginTransaction(2);
  std::int32_t w1 = writer->btCreate(units("t1"), 4, 2, false);
  std::int32_t w2 = writer->btCreate(units("t2"), 4, 2, false);
  writer->keyInsert(w1, units("a"), 1);
  writer->keyInsert(w2, units("b"), 2);
  writer->chainInsertBack(units("c"), bytesOf("first"));
  writer->endTransaction();
  reader->beginTransaction(1);
  EXPECT_FALSE(reader->updated());
  std::int32_t r1 = reader->btOpen(units("t1"));
  std::int32_t r2 = reader->btOpen(units("t2"));
  EXPECT_EQ(reader->keyFirst(r1), 1);
  EXPECT_EQ(reader->keyFirst(r2), 2);
  reader->endTransaction();
  writer->beginTransaction(2);
  writer->keyInsert(w1, units("c"), 3);
  writer->chainInsertBack(units("c"), bytesOf("second"));
  writer->endTransaction();
  reader->beginTransaction(1);
  EXPECT_TRUE(reader->updated());
  EXPECT_TRUE(reader->btUpdated(r1));
  EXPECT_FALSE(reader->btUpdated(r2));
  EXPECT_FALSE(reader->keyCurrent(r1)); // before-first again
  EXPECT_EQ(reader->keyCurrent(r2)->second, 2);
  EXPECT_EQ(reader->keyNext(r1), 1);
  EXPECT_EQ(reader->keyNext(r1), 3);
  EXPECT_EQ(reader->refTerm(*reader->chainLast(units("c"))), bytesOf("second"));
  reader->endTransaction();
  reader->beginTransaction(1);
  EXPECT_FALSE(reader->btUpdated(r1));
  reader->endTransaction();
  // A tree deleted by the other opening leaves selectors that name nothing.
  writer->beginTransaction(2);
  writer->btClose(w2);
  writer->btDelete(units("t2"));
  writer->endTransaction();
  reader->beginTransaction(1);
  EXPECT_EQ(errorOf([&] { reader->keyFirst(r2); }), invalidBTreeSel);
  reader->endTransaction();
  // A change stays a change of the tree for the other opening when the changing selector is
  // closed before the end: as the tree's last selector, or beside one opened after the change.
  writer->beginTransaction(2);
  writer->btClose(w1);
  writer->endTransaction();
  const std::pair<const char*, std::function<void(std::int32_t)>> closings[] = {
      {"closed alone",
       [&](std::int32_t key) {
         std::int32_t once = writer->btOpen(units("t1"));
         writer->keyInsert(once, units(("x" + std::to_string(key)).c_str()), key);
         writer->btClose(once);
       }},
      {"closed beside a later one",
       [&](std::int32_t key) {
         std::int32_t changing = writer->btOpen(units("t1"));
         writer->keyInsert(changing, units(("x" + std::to_string(key)).c_str()), key);
         std::int32_t later = writer->btOpen(units("t1"));
         writer->btClose(changing);
         writer->endTransaction();
         writer->beginTransaction(2);
         writer->btClose(later);
       }},
  };
  std::int32_t key = 4;
  for (const auto& [what, change] : closings) {
    writer->beginTransaction(2);
    change(key);
    writer->endTransaction();
    reader->beginTransaction(1);
    EXPECT_TRUE(reader->btUpdated(r1)) << what;
    EXPECT_EQ(reader->keyLast(r1), key) << what;
    reader->endTransaction();
    ++key;
  }
}

TEST_F(Transactions, WhatOthersReleasedAndSetIsTakenOver) {
  // The other opening released a ref and a large block and then switched reuse off: a start here
  // takes all three over, so the released ref and the block are given out again, and a ref deleted
  // here is not.
  auto other = share();
  auto mine = share();
  mine->beginTransaction(2);
  ref kept = mine->chainInsertBack(units("c"), bytesOf("kept"));
  ref gone = mine->chainInsertBack(units("c"), bytesOf("gone"));
  ref large = mine->chainInsertBack(units("c"), binary(3000, 'L'));
  const std::uint32_t largeAt = mine->refPosition(large, true);
  mine->endTransaction();
  other->beginTransaction(2);
  other->termDelete(units("c"), gone);
  other->termDelete(units("c"), large);
  other->reuseRefs(false);
  other->endTransaction();
  mine->beginTransaction(2);
  EXPECT_EQ(mine->chainInsertBack(units("c"), bytesOf("again")), large); // released last, taken first
  ref again = mine->chainInsertBack(units("c"), binary(3000, 'M'));
  EXPECT_EQ(again, gone);
  EXPECT_EQ(mine->refPosition(again, true), largeAt);
  mine->termDelete(units("c"), kept);
  ref fresh = mine->chainInsertBack(units("c"), bytesOf("fresh"));
  EXPECT_NE(fresh, kept);
  EXPECT_EQ(errorOf([&] { mine->refTerm(kept); }), invalidRefVal);
  mine->endTransaction();
  other->beginTransaction(1);
  EXPECT_EQ(other->stored().noRefReuse, 1u);
  EXPECT_EQ(other->checkConsistency(), "");
  other->endTransaction();
}

TEST_F(Transactions, ErrorsAfterTheLocksReleaseThem) {
  {
    auto db = share();
    db->beginTransaction(2);
    db->chainInsertBack(units("c"), bytesOf("x"));
    db->endTransaction();
  }
  const auto good = readFile(path);
  // Each start fails after it took the locks; an opening that waits at most one attempt starts
  // at once afterwards, so no lock was left behind.
  struct damage {
    const char* what;
    std::uint32_t offset, value;
    std::uint32_t code;
  };
  const damage cases[] = {
      {"marked by a writer that left no journal", 64, 1, invalidDb},
      {"version unknown", 24, 999, incorrectDbVersion},
      {"chain table outside the file", 124, 0x7FFF0000, invalidDb},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    for (int i = 0; i < (c.value > 0xFF ? 4 : 1); ++i) bytes[c.offset + i] = std::uint8_t(c.value >> (8 * i));
    writeFile(path, bytes);
    auto failing = share();
    EXPECT_EQ(errorOf([&] { failing->beginTransaction(2); }), c.code) << c.what;
    writeFile(path, good);
    auto next = share();
    next->setRetry(1, 1);
    EXPECT_EQ(errorOf([&] { next->beginTransaction(2); }), 0u) << c.what;
    next->endTransaction();
  }
  // A write-back that fails at the end of a transaction gives the locks up as well.
  auto writer = share();
  writer->beginTransaction(2);
  writer->chainInsertBack(units("c"), bytesOf("y"));
  platform::setFileFaultHook([](platform::fileOperation) { return platform::injectedFault::ioError; });
  EXPECT_EQ(errorOf([&] { writer->endTransaction(); }), osNativeError);
  platform::setFileFaultHook(nullptr);
  auto next = share();
  next->setRetry(1, 1);
  EXPECT_EQ(errorOf([&] { next->beginTransaction(2); }), 0u);
  EXPECT_EQ(next->chainLast(units("c")), next->chainFirst(units("c"))); // the failed term is not there
  next->endTransaction();
  // The failing opening itself starts again from the last commit, and its next change commits.
  writer->beginTransaction(2);
  EXPECT_EQ(writer->chainLast(units("c")), writer->chainFirst(units("c")));
  EXPECT_EQ(writer->checkConsistency(), "");
  ref later = writer->chainInsertBack(units("c"), bytesOf("z"));
  writer->endTransaction();
  next->beginTransaction(1);
  EXPECT_EQ(next->refTerm(later), bytesOf("z"));
  EXPECT_EQ(next->checkConsistency(), "");
  next->endTransaction();
}

TEST_F(Transactions, ConcurrentIncrementsAreNotLost) {
  {
    auto db = share();
    db->beginTransaction(2);
    db->chainInsertBack(units("counter"), bytesOf("0"));
    db->endTransaction();
    db->close();
  }
  const int processes = 4, increments = sizeof(void*) == 4 ? 10 : 40;
  std::vector<pid_t> pids;
  std::vector<int> fds;
  for (int p = 0; p < processes; ++p) {
    int ready;
    pids.push_back(inChild(
        [&](int) {
          auto db = share();
          db->setRetry(1, 100000);
          for (int i = 0; i < increments; ++i) {
            db->beginTransaction(i % 3 ? 2 : 1);
            ref r = *db->chainFirst(units("counter"));
            binary value = db->refTerm(r);
            if (i % 3 == 0) {
              db->endTransaction();
              db->beginTransaction(2);
              r = *db->chainFirst(units("counter"));
              value = db->refTerm(r);
            }
            int n = std::stoi(std::string(value.begin(), value.end()));
            db->termReplace(r, bytesOf(std::to_string(n + 1)));
            db->endTransaction();
          }
          db->close();
          return 0;
        },
        ready));
    fds.push_back(ready);
  }
  for (std::size_t p = 0; p < pids.size(); ++p) {
    EXPECT_EQ(waitFor(pids[p]), 0);
    ::close(fds[p]);
  }
  auto db = database::openFile(engineKind::wide, path, u"Z:\\shared", database::openMode::normal);
  EXPECT_EQ(db->refTerm(*db->chainFirst(units("counter"))), bytesOf(std::to_string(processes * increments)));
  EXPECT_EQ(db->checkConsistency(), "");
}

TEST(NarrowTransactions, LocksLieEightBytesLower) {
  scratchFolder folder;
  std::string path = folder.path("narrow");
  database::createFile(engineKind::narrow, path, u"Z:\\narrow")->close();
  auto db = database::openShared(engineKind::narrow, path, u"Z:\\narrow", 2, 1);
  db->beginTransaction(2);
  EXPECT_TRUE(hasRange(path, 313, 567));
  db->endTransaction();
  auto saved = database::randomSource;
  database::randomSource = [](std::uint32_t) { return 0u; };
  db->beginTransaction(1);
  EXPECT_TRUE(hasRange(path, 313, 313));
  db->endTransaction();
  database::randomSource = saved;
}

} // namespace
} // namespace cvx::chain::test
