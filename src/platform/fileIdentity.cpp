// File identity and properties over statx (birth time when the file system has it) with stat as
// the fallback where statx is unavailable.
#include "platform/fileIdentity.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace cvx::platform {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t epochDifference = 11644473600ull;

std::uint64_t fileTime(std::int64_t seconds, std::uint32_t nanoseconds) {
  // A time before 1970 wraps when cast, and adding the offset wraps it back, so second -1 becomes
  // 11644473599. Second 1 with 250 nanoseconds gives 116444736010000002, the odd 50 nanoseconds
  // being cut off.
  return (static_cast<std::uint64_t>(seconds) + epochDifference) * 10000000ull + nanoseconds / 100;
}

// Both parts are filled from one system call, so they describe the same object at the same moment.
struct statusInfo {
  fileIdentity identity;
  fileProperties properties;
};

// errno is left set when the result is empty.
std::optional<statusInfo> status(const std::string& path) {
  struct statx sx {};
  // Without AT_SYMLINK_NOFOLLOW a link is followed, so a link and its target get the same
  // identity.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    statusInfo info;
    // Major goes in the upper 32 bits and minor in the lower, so device 8:1 becomes 0x800000001
    // and no two pairs collide.
    info.identity = {(static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
    // The mask tells which fields were really filled; the birth time may be missing although it
    // was asked for.
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    info.properties = {fileTime(created.tv_sec, created.tv_nsec),
                       fileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec), sx.stx_size, S_ISDIR(sx.stx_mode),
                       S_ISREG(sx.stx_mode)};
    return info;
  }
  // Only a missing statx call leads to the fallback. Other errors, such as ENOENT, are the answer
  // about the file itself.
  if (errno != ENOSYS) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  statusInfo info;
  info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.properties = {fileTime(st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec)),
                     fileTime(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)),
                     static_cast<std::uint64_t>(st.st_size), S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
  return info;
}

std::optional<statusInfo> statusOfName(std::u16string_view name) {
  const auto host = hostPath(name);
  if (!host) {
    // No system call has failed here, so errno is set by hand: getFileProperties builds its
    // message from it.
    errno = ENOENT;
    return std::nullopt;
  }
  return status(*host);
}

} // namespace

std::optional<fileIdentity> tryGetFileIdentity(std::u16string_view name) {
  const auto info = statusOfName(name);
  if (!info) return std::nullopt;
  return info->identity;
}

std::optional<fileProperties> tryGetFileProperties(std::u16string_view name) {
  const auto info = statusOfName(name);
  if (!info) return std::nullopt;
  return info->properties;
}

fileProperties getFileProperties(std::u16string_view name) {
  const auto info = statusOfName(name);
  if (!info) throw fileError(std::u16string(name), u"GetFileProperties", utf8ToUtf16(std::strerror(errno)));
  return info->properties;
}

} // namespace cvx::platform
