// Making, opening and closing databases. A new file is written whole to "<file>.new" and renamed
// into place, so a crash never leaves a half-made database under the name. Openings that may write
// keep the journal "<file>.undo" beside the file and roll back an unfinished write first.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "platform/lockableFile.h"

#include <cstring>

namespace cvx::chain {

namespace {

// Brings a database from nothing, or from a file, to a usable `h` with its tables, and takes it
// down again. The create paths fill both through `initEmpty`; `openFile` checks the header image,
// recovers from the journal if needed, and then calls `loadTables`. `openShared` attaches the
// files and settings but loads no tables. File databases set up `file_`, then `journal_`, then
// `pages_`, which is built on both, and `close` drops them in reverse.
std::uint32_t driveOf(const unitString& name) {
  if (name.size() >= 2 && name[1] == u':') {
    char16_t c = name[0];
    if (c >= u'a' && c <= u'z') return c - u'a' + 1;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 1;
    raise(invalidDbFileName);
  }
  return 26; // the POSIX root stands as drive Z:
}

// Guards values read from a file: the first one that does not fit raises `invalidDb` and ends the
// load before the value is used.
void checked(bool good) {
  if (!good) raise(invalidDb);
}

} // namespace

// `pools_` is built from `traits_`, so the class must declare `traits_` first; members are
// initialised in declaration order.
database::database(engineKind kind, std::uint8_t place) : traits_(traitsFor(kind)), pools_(traits_.unitSize) {
  h.placeKind = place;
}

database::~database() = default;

// Leaves a database that is already in a transaction and marked modified, so that even an empty
// one counts as having something to write.
void database::initEmpty() {
  h.version = traits_.createVersion;
  h.openFlags = 18;
  h.shareMode = 3;
  h.tablesLoaded = 1;
  h.inTransaction = 1;
  inTransaction_ = true;
  h.freeSelectorHead = 0xFFFFFFFF;
  h.modified = 1;
  // No table has been stored yet, so all five start dirty.
  h.chainNamesDirty = h.chainTableDirty = h.refTableDirty = h.treeTableDirty = h.treeNamesDirty = 1;
  chainNames_ = namePool::make(64);
  treeNames_ = namePool::make(64);
  chainTable_ = table::make(0, 0, 2, 8);
  treeTable_ = table::make(0, 0, 2, 16);
  refTable_ = table::make(64, 1, 64, 4);
  if (h.placeKind == filePlace) {
    // 5120 bytes make 1280 entries of 4 bytes, which is the bound `loadTables` sets for
    // `topFreeList`. A memory database gets no free lists here.
    freeLists_.assign(5120, 0);
    h.freeListsDirty = 1;
  }
}

std::unique_ptr<database> database::createFile(engineKind kind, const std::string& hostPath,
                                               const unitString& name) {
  // Comes first so that a bad drive raises before anything on disk is touched.
  std::uint32_t drive = driveOf(name);
  // On POSIX a rename needs rights to the directory, not to the file it replaces, so without this
  // test a read-only database could be overwritten.
  if (platform::isReadOnlyFile(hostPath)) throw chainError(osNativeError, 5);
  // Another opening that holds the file keeps Create out, as it would keep out a truncation.
  try {
    // Only a probe: the storage is closed again at the end of the statement. `unableOpenDb` is let
    // through, so creation goes on.
    openFileStorage(hostPath, openIntent::readWrite, shareIntent::none);
  } catch (const chainError& e) {
    if (e.code() != unableOpenDb) throw;
  }
  auto db = std::make_unique<database>(kind, filePlace);
  std::string fresh = hostPath + ".new";
  db->file_ = openFileStorage(fresh, openIntent::create, shareIntent::none);
  try {
    // The new file gets no journal, as there is no earlier state to return to; on failure it is
    // simply deleted.
    db->pages_ = std::make_unique<pagedFile>(*db->file_, nullptr, db->traits_.offset(modifiedFieldOffset));
    db->initEmpty();
    // These two allocations set aside the header and the 256 bytes after it, which hold the lock
    // bytes, so tables start at `firstBlock`: 320 + 256 = 576 in the wide engine, 312 + 256 = 568
    // in the narrow one.
    db->allocBlock(db->traits_.headerSize);
    db->allocBlock(256);
    db->writeBack();
  } catch (...) {
    // A new file cut short is no database: it goes, and the name keeps what it had.
    db->pages_.reset();
    db->file_.reset();
    try {
      platform::removeFile(fresh);
    } catch (const platform::systemCallError&) {
      // The first failure is the one to report.
    }
    throw;
  }
  db->file_.reset();
  try {
    platform::renameFile(fresh, hostPath);
    // The old journal describes the file just replaced; kept, it could be rolled back into the new
    // one.
    platform::removeFile(hostPath + ".undo");
  } catch (const platform::systemCallError& e) {
    platform::removeFile(fresh);
    raiseOsError(e.code);
  }
  // The new name is an entry in the directory, so the directory must reach the disk too for the
  // rename to outlast a crash.
  platform::flushDirectoryOf(hostPath);
  // The storage is reopened under the final name, this time with a journal, and `pages_` is
  // rebuilt on it. `h` and the tables stay as `initEmpty` and `writeBack` left them and are not
  // read again.
  db->file_ = openFileStorage(hostPath, openIntent::readWrite, shareIntent::none);
  db->journal_ = openFileStorage(hostPath + ".undo", openIntent::openOrCreate, shareIntent::readWrite);
  db->pages_ =
      std::make_unique<pagedFile>(*db->file_, db->journal_.get(), db->traits_.offset(modifiedFieldOffset));
  db->hostPath_ = hostPath;
  db->name_ = name;
  db->h.driveNumber = drive;
  return db;
}

std::unique_ptr<database> database::createMemory(engineKind kind, const unitString& name) {
  auto db = std::make_unique<database>(kind, memoryPlace);
  db->initEmpty();
  db->name_ = name;
  return db;
}

// A block starts with its own size, which counts that first word. The position is checked before
// the size is read, and the size before memory is allocated. The sums are 64-bit because
// 0xFFFFFFF0 + 32 would wrap to 16 in 32 bits and pass. With `storageEnd` 1000, a block at 900 of
// size 120 ends at 1020 and is refused.
byteImage database::loadBlock(std::uint32_t pos, std::uint32_t minimum) {
  if (h.placeKind == memoryPlace) raise(invalidDb);
  checked(pos >= traits_.firstBlock() && std::uint64_t(pos) + 4 <= h.storageEnd);
  std::uint32_t size = readWord(pos, 0);
  checked(size >= minimum && std::uint64_t(pos) + size <= h.storageEnd);
  byteImage image(size);
  read(pos, 0, image.data(), size);
  return image;
}

// Loads the tables of the header in `h`, checking everything that comes with it against
// `storageEnd` and the file's size (1317 when something does not fit).
void database::loadTables() {
  std::uint64_t fileSize = file_->size();
  // A stored end of zero is replaced by the file's size, capped at `fileLimit`.
  if (h.storageEnd == 0)
    h.storageEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, fileLimit));
  checked(h.storageEnd >= traits_.firstBlock() && h.storageEnd <= fileSize && h.storageEnd <= fileLimit);
  // Pages and released references kept from an earlier state must not mix with what is read now.
  pages_->dropCache();
  forgetReleasedRefs();
  chainTable_ = loadBlock(h.chainTablePos, 20);
  checked(table::wellFormed(chainTable_, 8));
  chainNames_ = loadBlock(h.chainNamesPos, 16);
  checked(pools_.wellFormed(chainNames_));
  // Runs only after `wellFormed`, so it works on a pool whose structure has been checked.
  pools_.reorder(chainNames_);
  refTable_ = loadBlock(h.refTablePos, 20);
  checked(table::wellFormed(refTable_, 4) && table::count(refTable_) >= 1);
  // With paged references the table lists pages of 1024 slots: given 3 pages, page 2 with slot
  // 1023 passes and page 3 fails. Otherwise the table holds the references itself, so the page
  // must be 0 and the slot below the table's count.
  if (h.pagedRefs)
    checked(h.currentRefPage < table::count(refTable_) && h.currentRefSlot < 1024);
  else
    checked(h.currentRefPage == 0 && h.currentRefSlot < table::count(refTable_));
  treeTable_ = loadBlock(h.treeTablePos, 20);
  checked(table::wellFormed(treeTable_, 16));
  treeNames_ = loadBlock(h.treeNamesPos, 16);
  checked(pools_.wellFormed(treeNames_));
  pools_.reorder(treeNames_);
  // The free lists are read at their fixed length rather than through `loadBlock`, so their range
  // is checked here.
  checked(h.freeListsPos >= traits_.firstBlock() && std::uint64_t(h.freeListsPos) + 5120 <= h.storageEnd);
  freeLists_.assign(5120, 0);
  read(h.freeListsPos, 0, freeLists_.data(), 5120);
  checked(h.topFreeList < 1280);
  // Sized by capacity rather than count, to cover every slot the table has room for.
  treeOpenCounts_.assign(table::capacity(treeTable_), 0);
  treeUpdated_.assign(table::capacity(treeTable_), 0);
  // Selectors belong to one opening: none are loaded, and the free head stored in the file is
  // overwritten.
  selectors_.clear();
  selectorFreeLinks_.clear();
  freeSelectorHead_ = -1;
  h.freeSelectorHead = 0xFFFFFFFF;
  h.refPagesCached = h.pagedRefs;
  h.tablesLoaded = 1;
}

std::unique_ptr<database> database::openFile(engineKind kind, const std::string& hostPath,
                                             const unitString& name, openMode mode) {
  std::uint32_t drive = driveOf(name);
  auto db = std::make_unique<database>(kind, filePlace);
  const engineTraits& traits = db->traits_;
  bool readOnly = mode == openMode::readOnly || platform::isReadOnlyFile(hostPath);
  // Only the read-only mode shares the file with other readers. A read-only file opened in another
  // mode is read without writing, yet still held alone.
  db->file_ = openFileStorage(hostPath, readOnly ? openIntent::readShared : openIntent::readWrite,
                              mode == openMode::readOnly ? shareIntent::read : shareIntent::none);
  db->readOnly_ = readOnly;
  if (!readOnly)
    db->journal_ = openFileStorage(hostPath + ".undo", openIntent::openOrCreate, shareIntent::readWrite);
  std::uint32_t modifiedAt = traits.offset(modifiedFieldOffset);
  db->pages_ = std::make_unique<pagedFile>(*db->file_, db->journal_.get(), modifiedAt);
  std::vector<std::uint8_t> image(traits.headerSize);
  readExactly(*db->file_, 0, image.data(), image.size());
  // Tested before the magic, so a file that fails both reports `incorrectDbVersion`.
  if (!traits.acceptsVersion(versionOf(image.data(), traits))) raise(incorrectDbVersion);
  if (!hasMagic(image.data(), traits)) raise(invalidDb);
  if (image[modifiedAt] != 0) {
    // Recovery changes the file, so the header is read again. A read-only opening has no journal,
    // so a marked file is refused unless the mode is `invalidAccepted`.
    if (db->journal_ && pagedFile::recover(*db->file_, *db->journal_, modifiedAt)) {
      readExactly(*db->file_, 0, image.data(), image.size());
    } else if (mode != openMode::invalidAccepted) {
      raise(invalidDb);
    }
  }
  decodeHeader(image.data(), traits, db->h);
  // Still set only when a marked file was accepted without recovery, or when the recovered header
  // is itself marked.
  bool marked = db->h.modified != 0;
  // The stored header carries the state of the opening that wrote it; these fields are replaced
  // with this opening's own.
  db->h.placeKind = filePlace;
  db->h.readTransaction = 0;
  db->h.updated = 0;
  db->h.openFlags = 18;
  db->h.shareMode = 3;
  db->h.inTransaction = 1;
  db->inTransaction_ = true;
  db->hostPath_ = hostPath;
  db->name_ = name;
  db->h.driveNumber = drive;
  db->loadTables();
  if (marked) {
    // Accepting a marked file without a journal: only a file that passes every check is taken.
    std::string problem = db->checkConsistency();
    if (!problem.empty()) raise(invalidDb);
  }
  return db;
}

// Reads nothing from the file: `tablesLoaded` stays 0, and version and magic are not checked here.
// Unlike `openFile`, it opens the journal for a read-only opening too.
std::unique_ptr<database> database::openShared(engineKind kind, const std::string& hostPath,
                                               const unitString& name, std::uint8_t accessMode,
                                               std::uint8_t shareMode) {
  std::uint32_t drive = driveOf(name);
  auto db = std::make_unique<database>(kind, filePlace);
  bool readOnly = accessMode == 1 || platform::isReadOnlyFile(hostPath);
  shareIntent share = shareMode == 1   ? shareIntent::readWrite
                      : shareMode == 2 ? shareIntent::read
                                       : shareIntent::none;
  db->file_ = openFileStorage(hostPath, readOnly ? openIntent::readShared : openIntent::readWrite, share);
  db->readOnly_ = readOnly;
  db->journal_ = openFileStorage(hostPath + ".undo", openIntent::openOrCreate, shareIntent::readWrite);
  db->pages_ =
      std::make_unique<pagedFile>(*db->file_, db->journal_.get(), db->traits_.offset(modifiedFieldOffset));
  db->h.accessMode = accessMode;
  db->h.shareMode = shareMode;
  db->h.openFlags = 18;
  db->h.retryCount = 100;
  db->h.retryDelay = 10;
  db->hostPath_ = hostPath;
  db->name_ = name;
  db->h.driveNumber = drive;
  return db;
}

void database::close() {
  // A second call does nothing, because `file_` is null by then.
  if (h.placeKind != filePlace || !file_) return;
  if (broken_) {
    // Uncommitted work is dropped; what reached the file is rolled back from the journal.
    pages_->dropCache();
    if (journal_) {
      try {
        // A failed rollback is swallowed so that the locks and files are still let go.
        pagedFile::recover(*file_, *journal_, traits_.offset(modifiedFieldOffset));
      } catch (const chainError&) {
      }
    }
  } else {
    // A shared opening writes only while it holds the lock, since others may be using the file;
    // `shareMode` 3 has it alone and needs none.
    if (h.modified && h.tablesLoaded && !readOnly_ && (h.shareMode == 3 || lockHeld_)) writeBack();
    // An opening that has the file alone leaves no journal bytes behind once all is committed.
    if (journal_ && h.shareMode == 3 && !readOnly_ && journal_->size() > 0) journal_->truncate(0);
  }
  // Locks are given up after the write-back and while `file_` is still open, as they are locks on
  // that file.
  if (lockHeld_) releaseLocks();
  pages_.reset();
  journal_.reset();
  file_.reset();
}

} // namespace cvx::chain
