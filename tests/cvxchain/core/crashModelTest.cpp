// Crash models of the page cache and journal: a recording storage double logs every write, flush
// and truncation of a commit (with spills forced by a small page bound). A crash keeps every
// operation before the last flush of each file and, after it, either every issued operation in
// order (each prefix of the commit) or a random subset in a random order. Recovery must then give
// the state of the last commit or the new one, byte for byte.
#include "chainTestSupport.h"
#include "runtimeCore/crc32.h"

#include <random>

namespace cvx::chain::test {
namespace {

struct operation {
  int file;
  enum kind { write, flush, truncate } what;
  std::uint64_t position;
  std::vector<std::uint8_t> data;
};

class recordingStorage final : public storage {
public:
  recordingStorage(std::vector<std::uint8_t>& bytes, std::vector<operation>* log, int id)
      : bytes_(bytes), log_(log), id_(id) {}
  std::size_t readAt(std::uint64_t position, void* buffer, std::size_t n) override {
    if (position >= bytes_.size()) return 0;
    std::size_t count = std::min<std::size_t>(n, bytes_.size() - position);
    std::copy_n(bytes_.begin() + position, count, static_cast<std::uint8_t*>(buffer));
    return count;
  }
  std::size_t writeAt(std::uint64_t position, const void* buffer, std::size_t n) override {
    auto* p = static_cast<const std::uint8_t*>(buffer);
    if (log_) log_->push_back({id_, operation::write, position, std::vector<std::uint8_t>(p, p + n)});
    apply(bytes_, position, p, n);
    return n;
  }
  void flush() override {
    if (log_) log_->push_back({id_, operation::flush, 0, {}});
  }
  std::uint64_t size() override { return bytes_.size(); }
  void truncate(std::uint64_t size) override {
    if (log_) log_->push_back({id_, operation::truncate, size, {}});
    bytes_.resize(size, 0);
  }
  bool tryLock(std::uint64_t, std::uint64_t) override { return true; }
  void unlock(std::uint64_t, std::uint64_t) override {}

  static void apply(std::vector<std::uint8_t>& bytes, std::uint64_t position, const std::uint8_t* p,
                    std::size_t n) {
    if (bytes.size() < position + n) bytes.resize(position + n, 0);
    std::copy_n(p, n, bytes.begin() + position);
  }

private:
  std::vector<std::uint8_t>& bytes_;
  std::vector<operation>* log_;
  int id_;
};

constexpr std::uint32_t markAt = 64;

void replay(std::vector<std::uint8_t>& bytes, const operation& op) {
  if (op.what == operation::write)
    recordingStorage::apply(bytes, op.position, op.data.data(), op.data.size());
  if (op.what == operation::truncate) bytes.resize(op.position, 0);
}

struct scenario {
  std::vector<std::uint8_t> oldFile, newFile;
  std::vector<operation> log;
};

// One commit over a 40 KB file: random writes inside and past the end, spills after 3 pages.
scenario makeScenario(std::uint32_t seed, bool spills) {
  std::mt19937 random(seed);
  scenario s;
  s.oldFile.resize(40000);
  for (auto& b : s.oldFile) b = static_cast<std::uint8_t>(random());
  s.oldFile[markAt] = 0;
  std::vector<std::uint8_t> main = s.oldFile, journal;
  recordingStorage mainStore(main, &s.log, 0), journalStore(journal, &s.log, 1);
  pagedFile pages(mainStore, &journalStore, markAt);
  if (spills) pages.setLimits(3, 100);
  s.newFile = s.oldFile;
  for (int i = 0; i < 12; ++i) {
    std::uint64_t at = 576 + random() % 52000;
    std::vector<std::uint8_t> data(1 + random() % 3000);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    pages.write(at, data.data(), data.size());
    recordingStorage::apply(s.newFile, at, data.data(), data.size());
  }
  std::vector<std::uint8_t> header(320);
  for (auto& b : header) b = static_cast<std::uint8_t>(random());
  header[markAt] = 0;
  std::uint64_t fileEnd = s.newFile.size() + 100;
  pages.commit(header, fileEnd);
  std::copy(header.begin(), header.end(), s.newFile.begin());
  s.newFile.resize(fileEnd, 0);
  EXPECT_EQ(main, s.newFile);
  return s;
}

// The crash state after `cut` operations: per file, everything up to its last flush, then the
// later operations either all in order or a random subset in random order.
void crashAndCheck(const scenario& s, std::size_t cut, std::mt19937* shuffle) {
  std::vector<std::uint8_t> files[2] = {s.oldFile, {}};
  for (int f = 0; f < 2; ++f) {
    std::size_t lastFlush = 0;
    for (std::size_t i = 0; i < cut; ++i)
      if (s.log[i].file == f && s.log[i].what == operation::flush) lastFlush = i + 1;
    std::vector<const operation*> later;
    for (std::size_t i = 0; i < cut; ++i) {
      if (s.log[i].file != f) continue;
      if (i < lastFlush)
        replay(files[f], s.log[i]);
      else
        later.push_back(&s.log[i]);
    }
    if (shuffle) {
      std::shuffle(later.begin(), later.end(), *shuffle);
      later.resize(later.empty() ? 0 : (*shuffle)() % (later.size() + 1));
    }
    for (const operation* op : later) replay(files[f], *op);
  }
  recordingStorage main(files[0], nullptr, 0), journal(files[1], nullptr, 1);
  pagedFile::recover(main, journal, markAt);
  ASSERT_EQ(files[0][markAt], 0) << "cut " << cut;
  bool isOld = files[0] == s.oldFile, isNew = files[0] == s.newFile;
  ASSERT_TRUE(isOld || isNew) << "cut " << cut << " of " << s.log.size();
  // A second recovery changes nothing.
  std::vector<std::uint8_t> again = files[0];
  pagedFile::recover(main, journal, markAt);
  ASSERT_EQ(files[0], again);
}

TEST(CrashModels, EveryPrefixOfACommitRecovers) {
  for (bool spills : {false, true}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      scenario s = makeScenario(seed, spills);
      for (std::size_t cut = 0; cut <= s.log.size(); ++cut) crashAndCheck(s, cut, nullptr);
    }
  }
}

TEST(CrashModels, LostAndReorderedWritesAfterTheLastFlushRecover) {
  std::mt19937 shuffle(99);
  for (bool spills : {false, true}) {
    for (std::uint32_t seed = 10; seed <= 13; ++seed) {
      scenario s = makeScenario(seed, spills);
      for (std::size_t cut = 0; cut <= s.log.size(); ++cut)
        for (int trial = 0; trial < 8; ++trial) crashAndCheck(s, cut, &shuffle);
    }
  }
}

std::vector<std::uint8_t> journalHead(std::uint32_t nonce, std::uint64_t committedSize) {
  std::vector<std::uint8_t> head(32, 0);
  std::copy_n("cvxundo1", 8, head.begin());
  putWord(head.data() + 8, pagedFile::pageSize);
  putWord(head.data() + 12, nonce);
  putWord(head.data() + 16, static_cast<std::uint32_t>(committedSize));
  putWord(head.data() + 20, static_cast<std::uint32_t>(committedSize >> 32));
  putWord(head.data() + 28, runtime::crc32(head.data(), 28));
  return head;
}

void appendEntry(std::vector<std::uint8_t>& journal, std::uint32_t nonce, std::uint32_t index,
                 std::uint8_t fill) {
  std::vector<std::uint8_t> entry(8 + pagedFile::pageSize, fill);
  std::uint8_t key[8];
  putWord(key, nonce);
  putWord(key + 4, index);
  putWord(entry.data(), index);
  putWord(entry.data() + 4, runtime::crc32(entry.data() + 8, pagedFile::pageSize, runtime::crc32(key, 8)));
  journal.insert(journal.end(), entry.begin(), entry.end());
}

TEST(CrashModels, DamagedJournalsNeverWriteOutsideTheCommittedFile) {
  // A marked file of 3 pages and a journal whose head checks. Without the header's page the
  // committed state is unknown: the file stays marked and unchanged. An entry for a page past the
  // committed size ends the entries; the pages before it go back, the file keeps its size.
  const std::uint32_t nonce = 77;
  const std::uint64_t committed = 3 * pagedFile::pageSize;
  struct journalCase {
    const char* what;
    std::vector<std::uint32_t> pages; // entries in order
    bool rolledBack;
  };
  const journalCase cases[] = {
      {"no entries", {}, false},
      {"no entry of the header's page", {2}, false},
      {"header's page only", {0}, true},
      {"an entry past the file, then one inside", {0, 0xFFFFFF00u, 1}, true},
      {"an entry just past the file", {3, 0}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file(committed, 0x11);
    file[markAt] = 1;
    std::vector<std::uint8_t> journal = journalHead(nonce, committed);
    for (std::uint32_t index : c.pages)
      appendEntry(journal, nonce, index, std::uint8_t(0xA0 + (index & 0xF)));
    const std::vector<std::uint8_t> before = file;
    recordingStorage main(file, nullptr, 0), undo(journal, nullptr, 1);
    EXPECT_EQ(pagedFile::recover(main, undo, markAt), c.rolledBack) << c.what;
    ASSERT_EQ(file.size(), committed) << c.what;
    if (!c.rolledBack) {
      EXPECT_EQ(file, before) << c.what;
      continue;
    }
    EXPECT_EQ(file[0], 0xA0) << c.what;
    EXPECT_EQ(file[pagedFile::pageSize], 0x11) << c.what; // the entries ended before its own
    EXPECT_TRUE(journal.empty()) << c.what;
  }
}

TEST(PageCache, ATwoPartViewKeepsBothPagesWhileTheCacheDropsOthers) {
  // With one clean page kept, loading the first page of a view across a boundary must not drop the
  // second one, which the view already holds.
  std::vector<std::uint8_t> file(4 * pagedFile::pageSize);
  for (std::size_t i = 0; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(i / pagedFile::pageSize + 1);
  std::vector<std::uint8_t> journal;
  recordingStorage main(file, nullptr, 0), undo(journal, nullptr, 1);
  pagedFile pages(main, &undo, markAt);
  pages.setLimits(8, 1);
  for (std::uint32_t start : {1u, 3u, 0u}) {
    std::uint8_t probe;
    pages.read(std::uint64_t(start) * pagedFile::pageSize, &probe, 1); // only that page is held
    const std::uint64_t at = 2 * pagedFile::pageSize - 6;
    heldRange held = pages.viewParts(at, 12);
    ASSERT_NE(held.first, nullptr);
    ASSERT_EQ(held.firstLength, 6u);
    ASSERT_NE(held.second, nullptr);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(held.first[i], 2) << start;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(held.second[i], 3) << start;
  }
}

} // namespace
} // namespace cvx::chain::test
