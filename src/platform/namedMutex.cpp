// Named mutexes over lock files (see namedMutex.h).
#include "platform/namedMutex.h"

#include "platform/textEncoding.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace cvx::platform {

namespace {

[[noreturn]] void raise(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A name becomes one file name: "/" cannot appear in it, and the name is kept within the
// file-name limit (the tail is replaced by a hash of the whole name).
std::string fileNameOf(std::u16string_view name) {
  std::string text = utf16ToUtf8(name);
  for (char& c : text)
    if (c == '/' || c == '\0') c = '_';
  constexpr std::size_t limit = 200;
  if (text.size() > limit) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    text = text.substr(0, limit) + "~" + std::to_string(hash);
  }
  return text + ".lock";
}

// The user's id, asked once: the tools never change it.
uid_t userId() {
  static const uid_t id = ::getuid();
  return id;
}

// Creates the lock directory (owner only) unless it exists, and makes sure it is a directory of
// this user: another user's directory of that name must not decide who waits for whom.
void checkLockDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) raise("CreateMutex " + directory);
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) raise("CreateMutex " + directory);
  if (!S_ISDIR(status.st_mode) || status.st_uid != userId()) {
    errno = EACCES;
    raise("CreateMutex " + directory);
  }
}

// The lock directory is checked once per process (and again when it changes); the checks cost
// three system calls, as much as the lock itself. A checked directory that vanished is noticed
// when a lock file cannot be created in it, and checked (made) again.
class checkedDirectory {
public:
  void ensure(const std::string& directory) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (directory == checked_) return;
    checkLockDirectory(directory);
    checked_ = directory;
  }
  void forget() {
    std::lock_guard<std::mutex> hold(mutex_);
    checked_.clear();
  }

private:
  std::mutex mutex_;
  std::string checked_;
};

checkedDirectory& lockDirectoryCheck() {
  static checkedDirectory check;
  return check;
}

} // namespace

std::string namedMutex::lockDirectory() {
  if (const char* configured = std::getenv("CVX_LOCK_DIR"); configured && *configured) return configured;
  const char* temporary = std::getenv("TMPDIR");
  std::string base = temporary && *temporary ? temporary : "/tmp";
  return base + "/cvx-locks-" + std::to_string(userId());
}

std::unique_ptr<namedMutex> namedMutex::createOrOpen(std::u16string_view name) {
  std::string directory = lockDirectory();
  lockDirectoryCheck().ensure(directory);
  std::string path = directory + "/" + fileNameOf(name);
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0 && errno == ENOENT) {
    lockDirectoryCheck().forget();
    lockDirectoryCheck().ensure(directory);
    descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  if (descriptor < 0) raise("CreateMutex " + path);
  return std::unique_ptr<namedMutex>(new namedMutex(descriptor));
}

// Closing is the release, one system call fewer: the lock goes with the lock file's only
// descriptor, which is never duplicated and is closed on exec, so no program started meanwhile
// keeps it.
namedMutex::~namedMutex() {
  ::close(descriptor_);
}

void namedMutex::wait() {
  while (::flock(descriptor_, LOCK_EX) != 0)
    if (errno != EINTR) raise("WaitForSingleObject");
  held_ = true;
}

void namedMutex::release() {
  if (!held_) {
    errno = EPERM;
    raise("ReleaseMutex");
  }
  if (::flock(descriptor_, LOCK_UN) != 0) raise("ReleaseMutex");
  held_ = false;
}

} // namespace cvx::platform
