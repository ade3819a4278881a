// The lockable file over POSIX: pread/pwrite/fdatasync, and open-file-description locks
// (F_OFD_SETLK), which belong to the opening like Windows handle locks. Share modes are shared
// locks on marker bytes far above any data, checked and taken under a gate byte.
#include "platform/lockableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace cvx::platform {

namespace {

// Marker bytes of the share modes, above every position a database reaches (2^31).
constexpr std::uint64_t shareGate = 0x80000000u;
// An opening holds the reader and writer bytes for what it does itself, and the two deny bytes for
// what it forbids others. One that reads and shares only reading holds readerMarker and
// denyWriteMarker, so a later opening that wants to write meets denyWriteMarker and is refused.
constexpr std::uint64_t readerMarker = shareGate + 1;
constexpr std::uint64_t writerMarker = shareGate + 2;
constexpr std::uint64_t denyReadMarker = shareGate + 3;
constexpr std::uint64_t denyWriteMarker = shareGate + 4;

std::mutex hookMutex;
// Guarded by hookMutex; while it is empty, no fault is injected.
fileFaultHook faultHook;

injectedFault askHook(fileOperation operation) {
  // The hook is copied under the mutex and called after its release, so a hook that itself calls
  // setFileFaultHook does not deadlock.
  fileFaultHook hook;
  {
    std::lock_guard guard(hookMutex);
    hook = faultHook;
  }
  return hook ? hook(operation) : injectedFault::none;
}

[[noreturn]] void throwErrno(int value) {
  throw systemCallError{windowsErrorFor(value)};
}

// Tells a missing file from a missing directory, since ENOENT stands for both. A path without a
// slash lies in the current directory and counts as existing; "/x" is checked against "/".
bool directoryOfExists(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  struct stat st {};
  std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::uint32_t windowsErrorFor(int errnoValue) {
  switch (errnoValue) {
  case ENOENT:
    return winError::fileNotFound;
  case ENOTDIR:
    return winError::pathNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return winError::accessDenied;
  case EAGAIN:
    return winError::lockViolation;
  case ENOSPC:
  case EDQUOT:
    return winError::diskFull;
  case EFBIG:
    return winError::fileTooLarge;
  case EEXIST:
    return winError::fileExists;
  default:
    return winError::ioDevice;
  }
}

void setFileFaultHook(fileFaultHook hook) {
  std::lock_guard guard(hookMutex);
  faultHook = std::move(hook);
}

lockableFile::~lockableFile() {
  if (fd_ >= 0) ::close(fd_);
}

void lockableFile::open(const std::string& hostPath, fileAccess access, fileShare share,
                        fileCreation creation) {
  close();
  int flags = O_CLOEXEC | O_RDWR;
  if (creation == fileCreation::createAlways) flags |= O_CREAT | O_TRUNC;
  if (creation == fileCreation::openAlways) flags |= O_CREAT;
  if (creation == fileCreation::createNew) flags |= O_CREAT | O_EXCL;
  // Openings for reading still ask for writing where the file allows it, so that their locks can
  // be exclusive; writes through them are refused here.
  int fd = ::open(hostPath.c_str(), flags, 0666);
  // Only the reading of an existing file falls back to a read-only descriptor; setLock has a
  // matching case for the locks of such an opening.
  if (fd < 0 && errno == EACCES && access == fileAccess::read && creation == fileCreation::openExisting)
    fd = ::open(hostPath.c_str(), O_CLOEXEC | O_RDONLY);
  if (fd < 0) {
    // errno is kept first because the stat call inside directoryOfExists may overwrite it.
    int saved = errno;
    if (saved == ENOENT && !directoryOfExists(hostPath)) throw systemCallError{winError::pathNotFound};
    throwErrno(saved);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    // The same code that windowsErrorFor gives for EISDIR, so a directory is refused alike
    // whichever call notices it.
    throw systemCallError{winError::accessDenied};
  }
  // Set before the markers are taken because setLock and conflicts work on fd_. From here on a
  // failure goes through close(), which drops the markers already taken along with the descriptor.
  fd_ = fd;
  access_ = access;
  try {
    takeShareMarkers(access, share);
    // Emptying waits until the share markers are granted, so that an opening refused with
    // sharingViolation leaves the contents as they were.
    if (creation == fileCreation::truncateExisting && ::ftruncate(fd_, 0) != 0) throwErrno(errno);
  } catch (...) {
    close();
    throw;
  }
}

void lockableFile::takeShareMarkers(fileAccess access, fileShare share) {
  bool reads = access != fileAccess::write;
  bool writes = access != fileAccess::read;
  bool deniesRead = share == fileShare::none || share == fileShare::write;
  bool deniesWrite = share == fileShare::none || share == fileShare::read;
  // The gate keeps two openings from checking and marking at the same time.
  int attempts = 0;
  // Gives up after 2000 pauses of 500 microseconds, about one second, and reports the busy gate as
  // a sharing violation.
  while (!setLock(F_WRLCK, shareGate, 1)) {
    if (++attempts > 2000) throw systemCallError{winError::sharingViolation};
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Each wish is tested against the opposite marker: reading against denyRead, denying reads
  // against reader, and likewise for writing. The probe asks for an exclusive lock because the
  // markers are shared locks, which a shared probe would not notice.
  bool conflict = (reads && conflicts(F_WRLCK, denyReadMarker, 1)) ||
                  (writes && conflicts(F_WRLCK, denyWriteMarker, 1)) ||
                  (deniesRead && conflicts(F_WRLCK, readerMarker, 1)) ||
                  (deniesWrite && conflicts(F_WRLCK, writerMarker, 1));
  if (!conflict) {
    // Shared locks let several compatible openings mark the same byte. The markers are never
    // unlocked singly; they last until the descriptor is closed.
    if (reads) setLock(F_RDLCK, readerMarker, 1);
    if (writes) setLock(F_RDLCK, writerMarker, 1);
    if (deniesRead) setLock(F_RDLCK, denyReadMarker, 1);
    if (deniesWrite) setLock(F_RDLCK, denyWriteMarker, 1);
  }
  // The gate is released before the conflict is thrown, so other openings need not wait for this
  // one to be closed.
  setLock(F_UNLCK, shareGate, 1);
  if (conflict) throw systemCallError{winError::sharingViolation};
}

// Also gives up the share markers and range locks, which belong to the opening. Resetting fd_
// makes a second call, or the destructor after it, do nothing.
void lockableFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Repeats pread because one call may return less than asked, and retries when a signal interrupts
// it. Asked for 100 bytes at position 950 of a 1000-byte file, it gets 50, then 0 at the end, and
// returns 50.
std::size_t lockableFile::readAt(std::uint64_t position, void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, position + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t lockableFile::writeAt(std::uint64_t position, const void* buffer, std::size_t count) {
  if (access_ == fileAccess::read) throw systemCallError{winError::accessDenied};
  switch (askHook(fileOperation::write)) {
  case injectedFault::none:
    break;
  case injectedFault::shortWrite:
    // Really writes the first half, so a test finds a torn write in the file: of 9 bytes 4 are
    // written. With a count of 1 nothing is written and 0 is returned.
    if (count > 1) ::pwrite(fd_, buffer, count / 2, position);
    return count / 2;
  case injectedFault::diskFull:
    throw systemCallError{winError::diskFull};
  case injectedFault::ioError:
    throw systemCallError{winError::ioDevice};
  }
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, count - done, position + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void lockableFile::flush() {
  switch (askHook(fileOperation::flush)) {
  case injectedFault::none:
    break;
  // A flush has no length to cut short, so this fault counts as an I/O error.
  case injectedFault::shortWrite:
  case injectedFault::ioError:
    throw systemCallError{winError::ioDevice};
  case injectedFault::diskFull:
    throw systemCallError{winError::diskFull};
  }
  if (access_ == fileAccess::read) return;
  if (::fdatasync(fd_) != 0) throwErrno(errno);
}

std::uint64_t lockableFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throwErrno(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

void lockableFile::truncate(std::uint64_t size) {
  if (access_ == fileAccess::read) throw systemCallError{winError::accessDenied};
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throwErrno(errno);
}

bool lockableFile::setLock(short type, std::uint64_t offset, std::uint64_t length) {
  // Zeroed first because the open-file-description commands require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  // A length of 0 means to fcntl everything from the offset on, however far the file grows.
  lock.l_len = static_cast<off_t>(length);
  if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  // A descriptor opened read-only cannot carry an exclusive lock and fcntl answers EBADF. The
  // shared lock taken instead still keeps out exclusive locks of other openings.
  if (errno == EBADF && type == F_WRLCK) return setLock(F_RDLCK, offset, length);
  throwErrno(errno);
}

// Asks without locking: the kernel overwrites `lock` with a lock that stands in the way, or sets
// its type to F_UNLCK when there is none. Locks of this same opening do not count.
bool lockableFile::conflicts(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0) throwErrno(errno);
  return lock.l_type != F_UNLCK;
}

bool lockableFile::tryLock(std::uint64_t offset, std::uint64_t length) {
  return setLock(F_WRLCK, offset, length);
}

void lockableFile::unlock(std::uint64_t offset, std::uint64_t length) {
  setLock(F_UNLCK, offset, length);
}

// Looks at the permission bits of owner, group and others, not at what the calling process may do;
// a missing file gives false.
bool isReadOnlyFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void removeFile(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) throwErrno(errno);
}

std::uint32_t deleteFile(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) == 0) return 0;
  int saved = errno;
  if (saved == ENOENT && !directoryOfExists(hostPath)) return winError::pathNotFound;
  return windowsErrorFor(saved);
}

void renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwErrno(errno);
}

// Works by syncing the directory itself: "." for a bare name, "/" for "/x". Failures are not
// reported to the caller.
void flushDirectoryOf(const std::string& hostPath) {
  auto slash = hostPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

} // namespace cvx::platform
