// Front ends of the two engines.
#include "cvxchain/core/frontEnd.h"

#include "cvxchain/core/chainError.h"
#include "platform/lockableFile.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"

namespace cvx::chain {

namespace {
// Turns API names and places into calls on `database`, and owns the databases that no caller holds
// directly. A name passes through `units` for the engine's form and through `hostPathOf` for a
// path. `close`, `copy` and `load` put memory databases into `closedMemory_`, from which `open`
// and `remove` take them out again. A handle is first held by `reserve`, filled by `adoptAt`, and
// given up by `take` or `release`.
std::uint8_t placeKindOf(std::uint8_t place) {
  if (place == 1) return memoryPlace;
  if (place == 2) return filePlace;
  raise(unableOpenDb);
}
} // namespace

// In the 8-bit engine one unit holds one byte, so a name may have more units than characters: in
// UTF-8, "é" becomes the two units 0xC3 and 0xA9.
unitString frontEnd::units(const std::u16string& name) const {
  if (kind_ == engineKind::wide) return name;
  // A character the code page cannot hold would be stored as another one ("?"): refused.
  std::string bytes;
  // UTF-8 can hold any valid character, so this branch needs no exactness check.
  if (codePage_ == platform::utf8CodePage) {
    bytes = platform::utf16ToUtf8(name);
  } else if (auto exact = platform::utf16ToAnsiExact(name)) {
    bytes = std::move(*exact);
  } else {
    raiseOsError(noUnicodeTranslation);
  }
  unitString out;
  // Without the cast, a platform with signed `char` would widen the byte 0xE9 to 0xFFE9 instead of
  // 0x00E9, and `compareNames` would see another name.
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::u16string frontEnd::text(const unitString& units) const {
  if (kind_ == engineKind::wide) return units;
  std::string bytes;
  for (char16_t u : units) bytes.push_back(static_cast<char>(u & 0xFF));
  return platform::codePageToUtf16(bytes, codePage_);
}

// Passing the name through `units` also refuses characters the code page lacks before a path is
// made. A missing or empty path raises `unableOpenDb`.
std::string frontEnd::hostPathOf(const std::u16string& name) const {
  // A drive that is not a letter makes the name invalid before the host is asked.
  if (name.size() >= 2 && name[1] == u':' &&
      !((name[0] >= u'a' && name[0] <= u'z') || (name[0] >= u'A' && name[0] <= u'Z')))
    raise(invalidDbFileName);
  // The 8-bit engine hands the operating system the name in its code page.
  auto path = platform::hostPath(text(units(name)));
  if (!path || path->empty()) raise(unableOpenDb);
  return *path;
}

std::unique_ptr<database> frontEnd::create(const std::u16string& name, std::uint8_t place) {
  if (placeKindOf(place) == memoryPlace) return database::createMemory(kind_, units(name));
  return database::createFile(kind_, hostPathOf(name), units(name));
}

std::unique_ptr<database> frontEnd::open(const std::u16string& name, std::uint8_t place,
                                         database::openMode mode) {
  // Opening moves the database out of the closed list, so a second open of the same name does not
  // find it until it is closed again.
  if (placeKindOf(place) == memoryPlace) {
    auto db = takeClosedMemory(units(name));
    if (!db) raise(unableOpenDb);
    return db;
  }
  return database::openFile(kind_, hostPathOf(name), units(name), mode);
}

std::unique_ptr<database> frontEnd::openShare(const std::u16string& name, std::uint8_t accessMode,
                                              std::uint8_t shareMode) {
  return database::openShared(kind_, hostPathOf(name), units(name), accessMode, shareMode);
}

// Takes ownership. A null pointer is ignored, a memory database is kept alive in the list, and a
// file database is destroyed on return.
void frontEnd::close(std::unique_ptr<database> db) {
  if (!db) return;
  if (db->place() == memoryPlace) {
    std::lock_guard guard(mutex_);
    // The newest goes first and `takeClosedMemory` scans from the front, so of two databases with
    // one name the last closed is opened.
    closedMemory_.insert(closedMemory_.begin(), std::move(db));
    return;
  }
  try {
    db->close();
  } catch (...) {
    // The file is closed whatever the write-back said; its journal restores the last commit.
    db.reset();
    throw;
  }
}

void frontEnd::copy(database& db, const std::u16string& name, std::uint8_t place) {
  std::uint8_t kind = placeKindOf(place);
  if (kind == memoryPlace) {
    if (hasClosedMemory(units(name))) raise(existsDbInPlace);
    auto copy = db.copyToMemory(units(name));
    std::lock_guard guard(mutex_);
    closedMemory_.insert(closedMemory_.begin(), std::move(copy));
    return;
  }
  std::string path;
  // Only failures in working out the path are turned into `copyFailed` here; what `copyToFile`
  // raises passes through.
  try {
    path = hostPathOf(name);
  } catch (const chainError&) {
    raise(copyFailed);
  }
  db.copyToFile(path, units(name));
}

// The copy lands among the closed memory databases, so the caller still has to open it under
// `memoryName`. The source file is closed whether or not the copy succeeds.
void frontEnd::load(const std::u16string& fileName, const std::u16string& memoryName) {
  auto file = database::openFile(kind_, hostPathOf(fileName), units(fileName), database::openMode::readOnly);
  try {
    copy(*file, memoryName, 1);
  } catch (...) {
    file->close();
    throw;
  }
  file->close();
}

void frontEnd::remove(const std::u16string& name, std::uint8_t place) {
  if (placeKindOf(place) == memoryPlace) {
    // The database taken out is a temporary and is destroyed at once. One that is open is not in
    // the list, so it gives `unableDeleteDb`.
    if (!takeClosedMemory(units(name))) raise(unableDeleteDb);
    return;
  }
  std::string path = hostPathOf(name);
  // A file another opening holds cannot be deleted.
  try {
    // The returned storage is dropped at the end of the statement, so this probe does not itself
    // hold the file during the deletion.
    openFileStorage(path, openIntent::readWrite, shareIntent::none);
  } catch (const chainError& e) {
    // This code ends the removal quietly: nothing is deleted and the caller gets no error.
    if (e.code() == unableOpenDb) return;
    throw;
  }
  try {
    platform::removeFile(path);
    // The journal goes too, or it would lie beside a later database of the same name.
    platform::removeFile(path + ".undo");
  } catch (const platform::systemCallError& e) {
    raiseOsError(e.code);
  }
}

std::unique_ptr<database> frontEnd::takeClosedMemory(const unitString& name) {
  std::lock_guard guard(mutex_);
  for (auto it = closedMemory_.begin(); it != closedMemory_.end(); ++it) {
    if (compareNames((*it)->name(), name) == 0) {
      auto db = std::move(*it);
      closedMemory_.erase(it);
      return db;
    }
  }
  return nullptr;
}

bool frontEnd::hasClosedMemory(const unitString& name) {
  std::lock_guard guard(mutex_);
  for (auto& db : closedMemory_)
    if (compareNames(db->name(), name) == 0) return true;
  return false;
}

// The null entry holds the number: `inUse` and `nextFreeHandle` count it, while `at` and `take`
// still raise `notOpenDb`.
void frontEnd::reserve(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  auto it = handles_.find(handle);
  if (it != handles_.end()) raise(dbAlreadyOpen);
  handles_[handle] = nullptr;
}

// Assigns over whatever stands at the handle, normally the null left by `reserve`; a database
// already there would be destroyed.
void frontEnd::adoptAt(std::uint32_t handle, std::unique_ptr<database> db) {
  std::lock_guard guard(mutex_);
  handles_[handle] = std::move(db);
}

void frontEnd::release(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  handles_.erase(handle);
}

// The mutex is released on return, so the reference is good only until the entry is taken,
// released or replaced.
database& frontEnd::at(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second) raise(notOpenDb);
  return *it->second;
}

std::unique_ptr<database> frontEnd::take(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second) raise(notOpenDb);
  auto db = std::move(it->second);
  handles_.erase(it);
  return db;
}

bool frontEnd::inUse(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  return handles_.count(handle) != 0;
}

// Goes one above the highest number and does not fill gaps: with 1 and 5 in use it gives 6. The
// number is not held until `reserve` is called.
std::uint32_t frontEnd::nextFreeHandle() {
  std::lock_guard guard(mutex_);
  return handles_.empty() ? 1 : handles_.rbegin()->first + 1;
}

// The static is built on the first call, and the language makes that first call thread-safe.
frontEnd& wideEngine() {
  static frontEnd engine(engineKind::wide);
  return engine;
}

frontEnd& narrowEngine() {
  static frontEnd engine(engineKind::narrow);
  return engine;
}

} // namespace cvx::chain
