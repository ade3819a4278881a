// A file opened the way a Windows program opens one: positioned reads and writes, flush to disk,
// size and truncation, share modes between openings, and byte-range locks that belong to the
// opening (two openings in one process exclude each other, as Windows handle locks do).
// Failures carry Windows error codes, so callers map them the way the Windows services would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cvx::platform {

// Windows error codes that the stand-ins report.
namespace winError {
inline constexpr std::uint32_t invalidFunction = 1;
inline constexpr std::uint32_t fileNotFound = 2;
inline constexpr std::uint32_t pathNotFound = 3;
inline constexpr std::uint32_t accessDenied = 5;
inline constexpr std::uint32_t invalidHandle = 6;
inline constexpr std::uint32_t notEnoughMemory = 8;
inline constexpr std::uint32_t sharingViolation = 32;
inline constexpr std::uint32_t lockViolation = 33;
inline constexpr std::uint32_t fileExists = 80;
inline constexpr std::uint32_t invalidParameter = 87;
inline constexpr std::uint32_t negativeSeek = 131;
inline constexpr std::uint32_t alreadyExists = 183;
inline constexpr std::uint32_t pipeClosing = 232;
inline constexpr std::uint32_t noAccess = 998; // a buffer the caller gave cannot be reached
inline constexpr std::uint32_t diskFull = 112;
inline constexpr std::uint32_t fileTooLarge = 223;
inline constexpr std::uint32_t ioDevice = 1117;
} // namespace winError

// The Windows code for an errno value (EIO and unknown values become 1117).
std::uint32_t windowsErrorFor(int errnoValue);

// A failed operating-system call: `code` is the Windows error code.
struct systemCallError {
  std::uint32_t code;
};

enum class fileAccess { read, write, readWrite };
// What other openings of the same file may do while this one is open.
enum class fileShare { none, read, write, readWrite };
// createNew refuses an existing file (fileExists); truncateExisting empties an existing file once
// the opening is granted.
enum class fileCreation { openExisting, createAlways, openAlways, createNew, truncateExisting };

// Fault injection for tests: called before every write and flush of every lockableFile. The
// answer decides what the call does.
enum class fileOperation { write, flush };
enum class injectedFault { none, shortWrite, diskFull, ioError };
using fileFaultHook = std::function<injectedFault(fileOperation)>;
void setFileFaultHook(fileFaultHook hook);

class lockableFile {
public:
  lockableFile() = default;
  lockableFile(const lockableFile&) = delete;
  lockableFile& operator=(const lockableFile&) = delete;
  ~lockableFile();

  // Opens or creates `hostPath`. A share conflict with another opening is sharingViolation; a
  // missing file fileNotFound (pathNotFound when its directory is missing). Throws systemCallError.
  void open(const std::string& hostPath, fileAccess access, fileShare share, fileCreation creation);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  bool isReadOnly() const { return access_ == fileAccess::read; }

  // Reads up to `count` bytes at `position`; returns how many were read (fewer at the end).
  std::size_t readAt(std::uint64_t position, void* buffer, std::size_t count);
  // Writes at `position`; returns how many bytes were written (fewer only under a fault).
  std::size_t writeAt(std::uint64_t position, const void* buffer, std::size_t count);
  void flush();
  std::uint64_t size();
  void truncate(std::uint64_t size);

  // Exclusive byte-range lock: false when another opening holds a part of the range.
  bool tryLock(std::uint64_t offset, std::uint64_t length);
  void unlock(std::uint64_t offset, std::uint64_t length);

private:
  bool setLock(short type, std::uint64_t offset, std::uint64_t length);
  bool conflicts(short type, std::uint64_t offset, std::uint64_t length);
  void takeShareMarkers(fileAccess access, fileShare share);

  int fd_ = -1;
  fileAccess access_ = fileAccess::read;
};

// True when the host path names an existing file with no write permission.
bool isReadOnlyFile(const std::string& hostPath);
// Removes a file; a missing file is not an error. Throws systemCallError.
void removeFile(const std::string& hostPath);
// Deletes a file as the system's delete service does: a missing file is fileNotFound (pathNotFound
// when its directory is missing), a directory accessDenied. Returns 0 or the error code.
std::uint32_t deleteFile(const std::string& hostPath);
// Replaces `to` by `from` in one step. Throws systemCallError.
void renameFile(const std::string& from, const std::string& to);
// Makes a file's directory entry durable (after create or rename).
void flushDirectoryOf(const std::string& hostPath);

} // namespace cvx::platform
