// The standard descriptors over POSIX (see standardDescriptors.h).
#include "platform/standardDescriptors.h"

#include "platform/lockableFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

using namespace winError;

// Maps file operations on the standard descriptors to POSIX calls and turns errno into Windows
// error codes, with 0 for success. Seeking and syncing first ask kindOf what the descriptor refers
// to, because pipes and terminals have no position or disk contents. No state is kept here; the
// file position belongs to the system.
int descriptor(standardDescriptor which) {
  return static_cast<int>(which);
}

// Transfers give a broken pipe and a bad descriptor codes of their own; everything else takes the
// general mapping.
std::uint32_t transferError(int hostError) {
  if (hostError == EPIPE) return pipeClosing;
  if (hostError == EBADF) return invalidHandle;
  return windowsErrorFor(hostError);
}

} // namespace

descriptorKind kindOf(standardDescriptor which) {
  struct stat st {};
  if (::fstat(descriptor(which), &st) != 0) return descriptorKind::unknown;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return descriptorKind::disk;
  if (S_ISCHR(st.st_mode)) return descriptorKind::character;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return descriptorKind::pipe;
  return descriptorKind::unknown;
}

descriptorTransfer readFrom(standardDescriptor which, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(descriptor(which), buffer, size);
    // A count of 0 with no error is the end of the input, or a request for 0 bytes.
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, transferError(errno)};
  }
}

descriptorTransfer writeTo(standardDescriptor which, const void* bytes, std::size_t size) {
  descriptorTransfer result;
  while (result.count < size) {
    ssize_t n =
        ::write(descriptor(which), static_cast<const char*>(bytes) + result.count, size - result.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The count keeps what was written before the failure, so a result can hold both a partial
      // count and an error.
      result.error = transferError(errno);
      break;
    }
    result.count += static_cast<std::size_t>(n);
  }
  return result;
}

descriptorPosition seekIn(standardDescriptor which, std::int64_t distance, int origin) {
  // Indexed by origin, which must therefore be 0 (start), 1 (current position) or 2 (end).
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (kindOf(which) != descriptorKind::disk) return {0, invalidFunction};
  off_t at = ::lseek(descriptor(which), static_cast<off_t>(distance), whence[origin]);
  // On a disk file with a valid origin, EINVAL means the resulting position would lie before the
  // start.
  if (at < 0) return {0, errno == EINVAL ? negativeSeek : windowsErrorFor(errno)};
  return {static_cast<std::uint64_t>(at), 0};
}

descriptorPosition sizeOf(standardDescriptor which) {
  struct stat st {};
  if (::fstat(descriptor(which), &st) != 0) return {0, windowsErrorFor(errno)};
  // Stricter than kindOf's disk: a block device is refused, as st_size gives no length for it.
  if (!S_ISREG(st.st_mode)) return {0, invalidFunction};
  return {static_cast<std::uint64_t>(st.st_size), 0};
}

std::uint32_t syncDescriptor(standardDescriptor which) {
  // Anything but a disk has nothing to flush, so this counts as success.
  if (kindOf(which) != descriptorKind::disk) return 0;
  return ::fdatasync(descriptor(which)) == 0 ? 0 : windowsErrorFor(errno);
}

} // namespace cvx::platform
