// The page cache and rollback journal over a database file. Reads and writes go through 4 KB pages
// held in memory; changed pages reach the file only at a commit, or when too many are held (a
// spill). Before a page that belongs to the last commit is overwritten in place, its original is
// saved in the journal and the journal is flushed; then the file's `modified` byte is set and
// flushed; only then do the pages go to the file. A commit writes the new header with the pages
// (still marked), flushes, clears the `modified` byte (the commit point), flushes again and
// empties the journal. After a crash, recover() puts the saved
// originals back, so the file holds the last commit again.
#pragma once

#include "cvxchain/core/storage.h"

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace cvx::chain {

// A range of bytes where they are held: in one part, or in two when it crosses a page boundary
// (`second` then holds the bytes after the first `firstLength`). `first` is null when the range is
// not held in at most two parts.
struct heldRange {
  const std::uint8_t* first = nullptr;
  std::size_t firstLength = 0;
  const std::uint8_t* second = nullptr;
};

class pagedFile {
public:
  static constexpr std::uint32_t pageSize = 4096;

  // `modifiedOffset` is the header byte that marks an unfinished write.
  pagedFile(storage& file, storage* journal, std::uint32_t modifiedOffset);

  void read(std::uint64_t position, void* buffer, std::size_t n);
  // The held bytes of a range that lies within one page, or null when it crosses a page boundary.
  // Valid until the next read, write or commit.
  const std::uint8_t* view(std::uint64_t position, std::size_t n);
  // The same for a range that may cross one page boundary. Valid until the next read, write or
  // commit.
  heldRange viewParts(std::uint64_t position, std::size_t n);
  void write(std::uint64_t position, const void* buffer, std::size_t n);
  // The held bytes of a range within one page, to be changed in place: the page counts as changed
  // from now on. Null when the range crosses a page boundary. The changes must be made before the
  // next read, write or commit (a later write may spill the page to the file).
  std::uint8_t* modify(std::uint64_t position, std::size_t n);

  // Makes every change durable: the pages and `cleanHeader` at offset 0 (written still marked),
  // then the cleared `modified` byte as the commit point.
  // `fileEnd` is the size the file must have at least.
  void commit(const std::vector<std::uint8_t>& cleanHeader, std::uint64_t fileEnd);
  // Forgets every page held (changed ones too): used after another process changed the file and
  // when an opening gives up its uncommitted work.
  void dropCache();
  bool hasChanges() const { return dirtyCount_ > 0; }
  // Other openings may change the file from now on (the writer lock was given up): what this
  // opening knew of the file's size no longer holds.
  void othersMayWrite() { sizeKnown_ = false; }
  // Sets the bounds of held pages (tests use small ones to force spills).
  void setLimits(std::size_t dirtyPages, std::size_t cleanPages);
  storage& file() { return file_; }

  // Rolls back an unfinished write: when the file is marked and the journal is valid, puts the
  // saved pages back, cuts the file to its committed size and empties the journal. A journal of a
  // file that is not marked is stale and is emptied. Returns whether a rollback happened.
  static bool recover(storage& file, storage& journal, std::uint32_t modifiedOffset);

private:
  struct page {
    std::vector<std::uint8_t> bytes;
    bool dirty = false;
  };
  page& load(std::uint32_t index);
  void spill();
  void journalOriginals();
  void writeMark();
  void writePagesInPlace();
  void startTransaction();

  storage& file_;
  storage* journal_;
  std::uint32_t modifiedOffset_;
  std::unordered_map<std::uint32_t, page> pages_;
  // The page found last: most accesses stay in one page.
  std::uint32_t lastIndex_ = 0;
  page* last_ = nullptr;
  std::size_t dirtyCount_ = 0;
  std::size_t dirtyLimit_ = 8192;
  std::size_t cleanLimit_ = 8192;
  // State of the write in progress since the last commit.
  bool started_ = false;
  bool marked_ = false;
  std::uint64_t committedSize_ = 0;
  // The size of the file while this opening alone writes: pages at or past it need no read.
  std::uint64_t fileSize_ = 0;
  bool sizeKnown_ = false;
  std::uint64_t journalEnd_ = 0;
  // The end of what was written since the last commit: pages reach the file only up to here.
  std::uint64_t writtenEnd_ = 0;
  std::uint32_t nonce_ = 0;
  std::set<std::uint32_t> journaled_;
};

} // namespace cvx::chain
