// The platform file as the database's storage: Windows codes of failures become library errors.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/storage.h"
#include "platform/lockableFile.h"

namespace cvx::chain {

namespace {

// Puts a platform file behind the `storage` interface. The methods of `fileStorage` make their
// platform calls inside `mapped`, which hands the code of a `systemCallError` to `raiseOsError`,
// so callers deal with library errors alone. `readAt` and `writeAt` report a short transfer just
// as a count; `readExactly` and `writeExactly` sit on top of them and turn that count into an
// error.
template <typename F> auto mapped(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const platform::systemCallError& e) {
    raiseOsError(e.code);
  }
}

class fileStorage final : public storage {
public:
  fileStorage(const std::string& path, openIntent intent, shareIntent share) {
    using namespace platform;
    fileAccess access = intent == openIntent::readOnly || intent == openIntent::readShared
                            ? fileAccess::read
                            : fileAccess::readWrite;
    // A share intent other than none or read opens the file for sharing with readers and writers.
    fileShare mode = share == shareIntent::none   ? fileShare::none
                     : share == shareIntent::read ? fileShare::read
                                                  : fileShare::readWrite;
    // Only `create` and `openOrCreate` may bring a file into being; the remaining intents need one
    // that exists.
    fileCreation creation = intent == openIntent::create         ? fileCreation::createAlways
                            : intent == openIntent::openOrCreate ? fileCreation::openAlways
                                                                 : fileCreation::openExisting;
    mapped([&] {
      file_.open(path, access, mode, creation);
      return 0;
    });
  }
  std::size_t readAt(std::uint64_t position, void* buffer, std::size_t n) override {
    return mapped([&] { return file_.readAt(position, buffer, n); });
  }
  std::size_t writeAt(std::uint64_t position, const void* buffer, std::size_t n) override {
    return mapped([&] { return file_.writeAt(position, buffer, n); });
  }
  void flush() override {
    mapped([&] {
      file_.flush();
      return 0;
    });
  }
  std::uint64_t size() override {
    return mapped([&] { return file_.size(); });
  }
  void truncate(std::uint64_t size) override {
    mapped([&] {
      file_.truncate(size);
      return 0;
    });
  }
  bool tryLock(std::uint64_t offset, std::uint64_t length) override {
    return mapped([&] { return file_.tryLock(offset, length); });
  }
  void unlock(std::uint64_t offset, std::uint64_t length) override {
    mapped([&] {
      file_.unlock(offset, length);
      return 0;
    });
  }

private:
  platform::lockableFile file_;
};

} // namespace

// The constructor opens the file, so a failure raises here and no storage is returned. The caller
// owns the result, and the open file lasts as long as that object.
std::unique_ptr<storage> openFileStorage(const std::string& hostPath, openIntent intent, shareIntent share) {
  return std::make_unique<fileStorage>(hostPath, intent, share);
}

// If 320 header bytes are asked for and `readAt` returns 100, this raises; the buffer may then be
// partly filled and must not be used.
void readExactly(storage& s, std::uint64_t position, void* buffer, std::size_t n) {
  if (s.readAt(position, buffer, n) != n) raise(readWrongNumberBytes);
}

// A short write raises, but the bytes already written stay in the file; undoing them is up to the
// caller.
void writeExactly(storage& s, std::uint64_t position, const void* buffer, std::size_t n) {
  if (s.writeAt(position, buffer, n) != n) raise(writeWrongNumberBytes);
}

} // namespace cvx::chain
