// Transactions between processes. A reading transaction holds one reader byte of the lock area,
// a writing one all 255; the gate byte is held only while they are taken, so a waiting writer keeps
// new readers out. A start reloads what other processes changed (by comparing change counters)
// and rolls back a dead writer's unfinished work from the journal. Every error after the locks
// are taken releases them first.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "cvxchain/core/treeOperations.h"

#include <chrono>
#include <random>
#include <thread>

namespace cvx::chain {

// Starts and ends transactions, keeping this process's tables in step with the file.
// beginTransaction waits for a running transaction of its own process, takes the byte locks,
// checks the stored header, and then loads all tables or lets reloadChanged replace those whose
// counters differ. endTransaction writes changes back, or drops them when the database is broken,
// before it releases the locks. h.readTransaction must keep its value in between, because
// releaseLocks uses it to choose the bytes to unlock. Databases outside a file, or with share mode
// 3, skip the locks and the reloading.
std::function<std::uint32_t(std::uint32_t)> database::randomSource = [](std::uint32_t n) {
  static thread_local std::minstd_rand generator{std::random_device{}()};
  return static_cast<std::uint32_t>(generator() % n);
};

void database::pause() {
  // The delay counts steps of 10 ms, so 5 waits 50 ms; the 64-bit product cannot overflow.
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * std::uint64_t(h.retryDelay)));
}

void database::setRetry(std::int32_t delay, std::int32_t count) {
  // Clamped before the conversion, since -1 as an unsigned number would be a wait of over a year.
  h.retryDelay = static_cast<std::uint32_t>(std::max(delay, 0));
  // A negative count makes no attempt, as 0 does.
  h.retryCount = static_cast<std::uint32_t>(std::max(count, 0));
}

// All waiting draws on one budget: with 3 attempts, two failures at the gate leave a single try
// for the reader bytes. With 0 nothing is tried and the call times out. On success the gate is
// still held, and the caller must unlock it.
void database::takeLocks(std::uint8_t mode, std::uint32_t& attemptsLeft) {
  storage& f = *file_;
  auto retry = [&]() {
    if (attemptsLeft == 0) return false;
    pause();
    attemptsLeft -= 1;
    return true;
  };
  bool gate = false;
  while (attemptsLeft > 0 && !(gate = f.tryLock(traits_.lockGate(), 1))) retry();
  if (!gate) raise(timeOutTransaction);
  if (mode == 1) {
    // A random start keeps readers from all trying the same byte first. The second % 255 keeps r
    // in range whatever a replaced randomSource returns.
    std::uint32_t r = randomSource(255) % 255;
    bool taken = false;
    while (attemptsLeft > 0 && !(taken = f.tryLock(traits_.firstReader() + r, 1))) {
      // The byte may belong to another reader, so the next try takes its neighbour, going from 254
      // back to 0.
      r = (r + 1) % 255;
      retry();
    }
    if (!taken) {
      // lockHeld_ is not set yet and releaseLocks leaves the gate alone, so it must be freed here.
      f.unlock(traits_.lockGate(), 1);
      raise(timeOutTransaction);
    }
    // releaseLocks and recoverIfMarked need this number to find the reader's own byte.
    h.readerSlot = static_cast<std::uint8_t>(r);
  } else {
    bool taken = false;
    while (attemptsLeft > 0 && !(taken = f.tryLock(traits_.firstReader(), 255))) retry();
    if (!taken) {
      f.unlock(traits_.lockGate(), 1);
      raise(timeOutTransaction);
    }
  }
  lockHeld_ = true;
}

// Clearing the flag first makes a second call do nothing. Unlock errors are swallowed because this
// also runs while another error is on its way to the caller.
void database::releaseLocks() {
  if (!lockHeld_ || !file_) return;
  lockHeld_ = false;
  if (pages_) pages_->othersMayWrite();
  try {
    if (h.readTransaction)
      file_->unlock(traits_.firstReader() + h.readerSlot, 1);
    else
      file_->unlock(traits_.firstReader(), 255);
  } catch (const chainError&) {
  }
}

// Rolls back a dead writer's work. Runs under the writer lock: a reading start widens its lock to
// every reader byte for it (the gate keeps new readers out meanwhile).
void database::recoverIfMarked(bool& marked) {
  std::uint32_t modifiedAt = traits_.offset(modifiedFieldOffset);
  if (h.readTransaction) {
    // Makes at least one try, even with a retry count of 0, and does not draw on the attempts left
    // to beginTransaction.
    std::uint32_t attempts = std::max<std::uint32_t>(h.retryCount, 1);
    bool all = false;
    while (attempts-- > 0 && !(all = file_->tryLock(traits_.firstReader(), 255))) pause();
    if (!all) raise(timeOutTransaction);
    try {
      marked = !pagedFile::recover(*file_, *journal_, modifiedAt);
    } catch (...) {
      file_->unlock(traits_.firstReader(), 255);
      file_->tryLock(traits_.firstReader() + h.readerSlot, 1);
      throw;
    }
    // Unlocking the whole range gives up the reader's own byte too, so it is taken again for
    // releaseLocks to find. The gate is still held, so no other start can slip in between.
    file_->unlock(traits_.firstReader(), 255);
    file_->tryLock(traits_.firstReader() + h.readerSlot, 1);
  } else {
    marked = !pagedFile::recover(*file_, *journal_, modifiedAt);
  }
}

// Mode 1 reads and any other value writes. The transaction flags are set only at the end, so a
// start that fails leaves none running.
void database::beginTransaction(std::uint8_t mode) {
  if (broken_) raise(invalidDb);
  std::uint32_t attemptsLeft = h.retryCount;
  while (inTransaction_.load()) {
    if (attemptsLeft == 0) raise(alreadyOpenTransaction);
    pause();
    attemptsLeft -= 1;
  }
  if (mode != 1 && h.accessMode == 1) raise(writeRoTransaction);
  h.readTransaction = mode == 1 ? 1 : 0;
  if (h.placeKind == filePlace && h.shareMode != 3) {
    // Tells the handler below whether the gate still needs unlocking, as errors can come before or
    // after it is given up.
    bool gateHeld = true;
    takeLocks(mode, attemptsLeft);
    try {
      std::vector<std::uint8_t> image(traits_.headerSize);
      readExactly(*file_, 0, image.data(), image.size());
      // With the locks held no writer is at work, so a nonzero byte here means one stopped
      // halfway.
      if (image[traits_.offset(modifiedFieldOffset)] != 0) {
        bool stillMarked = true;
        recoverIfMarked(stillMarked);
        if (stillMarked) raise(invalidDb);
        // Recovery may have put back the header as well, so the first image is out of date.
        readExactly(*file_, 0, image.data(), image.size());
      }
      // Given up only now because recovery relies on it; the reader or writer bytes protect the
      // rest of the start.
      file_->unlock(traits_.lockGate(), 1);
      gateHeld = false;
      if (!traits_.acceptsVersion(versionOf(image.data(), traits_))) raise(incorrectDbVersion);
      if (!hasMagic(image.data(), traits_)) raise(invalidDb);
      header stored;
      decodeHeader(image.data(), traits_, stored);
      if (!h.tablesLoaded) {
        // On a first load the stored header is taken whole, then the fields that belong to this
        // opening, such as access mode and reader slot, are put back over it.
        header mine = h;
        h = stored;
        h.placeKind = mine.placeKind;
        h.openFlags = mine.openFlags;
        h.accessMode = mine.accessMode;
        h.shareMode = mine.shareMode;
        h.retryCount = mine.retryCount;
        h.retryDelay = mine.retryDelay;
        h.readTransaction = mine.readTransaction;
        h.readerSlot = mine.readerSlot;
        h.driveNumber = mine.driveNumber;
        h.updated = 0;
        h.modified = 0;
        loadTables();
        h.refPagesCached = 0;
      } else if (!(stored.headerCounter == h.headerCounter)) {
        // Equal header counters skip this: nothing was changed since the tables were loaded.
        reloadChanged(stored);
      }
    } catch (...) {
      if (gateHeld) file_->unlock(traits_.lockGate(), 1);
      releaseLocks();
      throw;
    }
  } else if (!h.tablesLoaded) {
    raise(unableOpenDb);
  }
  inTransaction_ = true;
  h.inTransaction = 1;
}

void database::reloadChanged(const header& stored) {
  header before = h;
  // Cached pages and the set of released refs may describe the file as it was before the other
  // process wrote.
  pages_->dropCache();
  forgetReleasedRefs();
  h.updated = 1;
  auto reload = [&](const changeCounter& theirs, const changeCounter& mine, std::uint32_t pos,
                    byteImage& image, std::uint32_t minimum) {
    if (theirs == mine) return false;
    header saved = h;
    // The block may lie past the end this process knows of, so loading runs with the stored end;
    // afterwards h is restored until all checks have passed.
    h.storageEnd = stored.storageEnd;
    image = loadBlock(pos, minimum);
    h = saved;
    return true;
  };
  if (stored.storageEnd < traits_.firstBlock() || stored.storageEnd > file_->size()) raise(invalidDb);
  if (reload(stored.chainTableCounter, before.chainTableCounter, stored.chainTablePos, chainTable_, 20))
    if (!table::wellFormed(chainTable_, 8)) raise(invalidDb);
  if (reload(stored.chainNamesCounter, before.chainNamesCounter, stored.chainNamesPos, chainNames_, 16)) {
    if (!pools_.wellFormed(chainNames_)) raise(invalidDb);
    pools_.reorder(chainNames_);
  }
  if (reload(stored.refTableCounter, before.refTableCounter, stored.refTablePos, refTable_, 20))
    if (!table::wellFormed(refTable_, 4) || table::count(refTable_) == 0) raise(invalidDb);
  if (!(stored.freeListsCounter == before.freeListsCounter)) {
    // 5120 bytes are 1280 list heads of 4 bytes. Adding in 64 bits keeps a position near 4 GB from
    // wrapping past the test.
    if (std::uint64_t(stored.freeListsPos) + 5120 > stored.storageEnd ||
        stored.freeListsPos < traits_.firstBlock())
      raise(invalidDb);
    header saved = h;
    h.storageEnd = stored.storageEnd;
    read(stored.freeListsPos, 0, freeLists_.data(), 5120);
    h = saved;
  }
  // reload overwrites the table in place, and the comparison of entries below needs the old one.
  byteImage oldTreeTable = treeTable_;
  bool treesReloaded =
      reload(stored.treeTableCounter, before.treeTableCounter, stored.treeTablePos, treeTable_, 20);
  if (treesReloaded && !table::wellFormed(treeTable_, 16)) raise(invalidDb);
  if (reload(stored.treeNamesCounter, before.treeNamesCounter, stored.treeNamesPos, treeNames_, 16)) {
    if (!pools_.wellFormed(treeNames_)) raise(invalidDb);
    pools_.reorder(treeNames_);
  }
  // Positions, counters and dirty bytes of the stored objects come from the stored header.
  h.chainTablePos = stored.chainTablePos;
  h.chainTableCounter = stored.chainTableCounter;
  h.chainNamesPos = stored.chainNamesPos;
  h.chainNamesCounter = stored.chainNamesCounter;
  h.refTablePos = stored.refTablePos;
  h.refTableCounter = stored.refTableCounter;
  h.freeListsPos = stored.freeListsPos;
  h.freeListsCounter = stored.freeListsCounter;
  h.treeTablePos = stored.treeTablePos;
  h.treeTableCounter = stored.treeTableCounter;
  h.treeNamesPos = stored.treeNamesPos;
  h.treeNamesCounter = stored.treeNamesCounter;
  h.headerCounter = stored.headerCounter;
  h.pagedRefs = stored.pagedRefs;
  h.currentRefPage = stored.currentRefPage;
  h.currentRefSlot = stored.currentRefSlot;
  h.currentRefPagePos = stored.currentRefPagePos;
  h.freeRefHead = stored.freeRefHead;
  h.termCount = stored.termCount;
  h.usedBytes = stored.usedBytes;
  h.freeChainHead = stored.freeChainHead;
  h.freeTreeHead = stored.freeTreeHead;
  h.topFreeList = stored.topFreeList;
  h.storageEnd = stored.storageEnd;
  h.version = stored.version;
  h.noRefReuse = stored.noRefReuse;
  if (treesReloaded) {
    growTreeArrays();
    std::uint32_t before = table::count(oldTreeTable);
    for (std::uint32_t i = 0; i < before; ++i) {
      treeUpdated_[i] = 0;
      std::size_t entry = table::entryOffset(oldTreeTable, i);
      // An entry past the end of the new table counts as changed; this is tested first so that
      // std::equal does not read beyond it.
      bool changed = i >= table::count(treeTable_) ||
                     std::equal(oldTreeTable.begin() + entry, oldTreeTable.begin() + entry + 16,
                                treeTable_.begin() + table::entryOffset(treeTable_, i)) == false;
      // Only trees with an open selector and a former descriptor matter; an unchanged entry lets
      // its selectors keep their place.
      if (treeOpenCounts_[i] == 0 || wordAt(oldTreeTable, entry + 12) == 0 || !changed) continue;
      treeUpdated_[i] = 1;
      for (auto& s : selectors_) {
        if (!s || s->treeIndex != i) continue;
        if (descriptorPos(i) == 0) {
          // Deleted by another process: the selector names nothing (cursor() raises 1322).
          s->level = -1;
          continue;
        }
        std::unique_ptr<treeCursor> fresh = readDescriptor(i);
        // Nodes on the old path may have moved or gone, so the selector starts again before the
        // first item.
        fresh->level = -1;
        fresh->dirty = false;
        *s = *fresh;
      }
    }
  }
}

// A failed write-back is kept until the locks are released and the flags cleared, then thrown on,
// so the transaction has ended even when this raises.
void database::endTransaction() {
  if (!inTransaction_.load()) raise(notInTransaction);
  if (h.placeKind == filePlace && h.shareMode != 3) {
    std::exception_ptr failure;
    if (!h.readTransaction && h.modified && !broken_) {
      try {
        writeBack();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    // Tested after the write-back so that a database broken during it is rolled back too, while
    // the locks are still held.
    if (broken_) {
      // The transaction's work is dropped; the journal puts back what reached the file.
      pages_->dropCache();
      try {
        pagedFile::recover(*file_, *journal_, traits_.offset(modifiedFieldOffset));
      } catch (const chainError&) {
      }
      // Tables in memory may hold dropped changes; this makes the next start load them all from
      // the file.
      h.tablesLoaded = 0;
      broken_ = false;
    }
    releaseLocks();
    std::fill(treeUpdated_.begin(), treeUpdated_.end(), 0);
    inTransaction_ = false;
    h.inTransaction = 0;
    if (failure) std::rethrow_exception(failure);
    return;
  }
  // Without locking nothing is written back here; the tables stay in memory for the next
  // transaction.
  inTransaction_ = false;
  h.inTransaction = 0;
}

} // namespace cvx::chain
