// The file services of kernel32 for images: CreateFileW, ReadFile, WriteFile, SetFilePointer,
// GetFileSize, GetFileType, FlushFileBuffers, DeleteFileW and CloseHandle (for every kind of
// handle of the table). Files are opened as lockableFile, with the share modes the program asks
// for; names have the system's form (drive Z: for the root, either slash) and are found ignoring
// letter case (platform/paths.h). Reads and writes through a standard handle go to its descriptor
// as they are, bytes for bytes.
#include "cvxexec/callerMemory.h"
#include "cvxexec/handleTransfer.h"
#include "cvxexec/serviceCall.h"
#include "cvxexec/serviceTables.h"
#include "platform/i386/threadStart.h"
#include "platform/paths.h"

namespace cvx::exec {
namespace {

constexpr std::uint32_t genericRead = 0x80000000u, genericWrite = 0x40000000u, genericAll = 0x10000000u;
constexpr std::uint32_t readData = 0x1, writeData = 0x2, appendData = 0x4;
constexpr std::uint32_t shareRead = 0x1, shareWrite = 0x2;
// The longest name the services take, in UTF-16 units.
constexpr std::size_t longestName = 32767;
// Method 0 needs no constant: it leaves the base of the move at the start of the file.
constexpr std::uint32_t positionFromCurrent = 1, positionFromEnd = 2;

// ReadFile and WriteFile: the same checks, then one transfer.
std::uint32_t transfer(std::uint32_t handle, void* buffer, std::uint32_t size, std::uint32_t* done,
                       void* overlapped, bool reading) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  // Transfers are synchronous only, so an overlapped structure is refused and the count pointer is
  // required.
  if (overlapped || !done) return call.fail(winError::invalidParameter, 0u);
  if (!isCallerWritable(done, 4)) return call.fail(winError::noAccess, 0u);
  if (reading ? !isCallerWritable(buffer, size) : !isCallerReadable(buffer, size))
    return call.fail(winError::noAccess, 0u);
  // Held across the whole transfer, because the position and the read-ahead bytes change with it.
  std::lock_guard guard(entry->lock);
  *done = 0;
  platform::descriptorTransfer moved =
      reading ? readThrough(*entry, buffer, size) : writeThrough(*entry, buffer, size);
  *done = static_cast<std::uint32_t>(moved.count);
  // The count is stored before this test, so a write that stops early reports both: 100 of 4096
  // bytes written gives a count of 100, the code diskFull and a result of 0.
  if (moved.error) return call.fail(moved.error, 0u);
  // The end of a file is a success too, with a count of 0.
  return 1;
}

std::uint32_t STDCALL readFile(std::uint32_t handle, void* buffer, std::uint32_t size, std::uint32_t* read,
                               void* overlapped) {
  return transfer(handle, buffer, size, read, overlapped, true);
}

std::uint32_t STDCALL writeFile(std::uint32_t handle, const void* bytes, std::uint32_t size,
                                std::uint32_t* written, void* overlapped) {
  // The cast only fits the shared signature: with reading false the buffer goes to a readability
  // check and to writeThrough, which takes it as const.
  return transfer(handle, const_cast<void*>(bytes), size, written, overlapped, false);
}

// The caller's name as a host path; 0 or the error code.
std::uint32_t hostName(const char16_t* name, std::string& path) {
  // A null or empty name counts as a path not found, while a name that callerText cannot give
  // counts as an access error.
  if (!name) return winError::pathNotFound;
  std::optional<std::u16string_view> text = callerText(name, longestName);
  if (!text) return winError::noAccess;
  if (text->empty()) return winError::pathNotFound;
  std::optional<std::string> host = platform::hostPath(*text);
  if (!host) return winError::pathNotFound;
  path = std::move(*host);
  return 0;
}

std::uint32_t STDCALL createFileW(const char16_t* name, std::uint32_t access, std::uint32_t share,
                                  void* /*security*/, std::uint32_t disposition, std::uint32_t /*flags*/,
                                  std::uint32_t /*templateFile*/) {
  static const platform::fileCreation creations[] = {
      platform::fileCreation::createNew, platform::fileCreation::createAlways,
      platform::fileCreation::openExisting, platform::fileCreation::openAlways,
      platform::fileCreation::truncateExisting};
  serviceCall call;
  std::string path;
  if (std::uint32_t error = hostName(name, path)) return call.fail(error, invalidHandleValue);
  // Any one of the listed bits is enough. An access of 0 still opens the file for reading below,
  // but the entry is then neither readable nor writable, so transfers answer accessDenied while
  // its size can be asked.
  bool reads = access & (genericRead | genericAll | readData);
  bool writes = access & (genericWrite | genericAll | writeData | appendData);
  // The range check guards the index below, where disposition 3 picks creations[2], openExisting.
  // Truncating (5) needs write access.
  if (disposition < 1 || disposition > 5 || (disposition == 5 && !writes))
    return call.fail(winError::invalidParameter, invalidHandleValue);
  platform::fileCreation creation = creations[disposition - 1];
  // Asked before the open, which may itself create the file and make the answer true in every
  // case.
  bool existed = platform::pathExists(*callerText(name, longestName));
  auto entry = std::make_shared<handleEntry>();
  entry->what = handleEntry::kind::file;
  entry->readable = reads;
  entry->writable = writes;
  entry->file = std::make_unique<platform::lockableFile>();
  // Indexed by the two low share bits: 0 is none, 1 read, 2 write, 3 both. Other bits are masked
  // off without an error.
  platform::fileShare shares[] = {platform::fileShare::none, platform::fileShare::read,
                                  platform::fileShare::write, platform::fileShare::readWrite};
  try {
    entry->file->open(path,
                      writes ? (reads ? platform::fileAccess::readWrite : platform::fileAccess::write)
                             : platform::fileAccess::read,
                      shares[share & (shareRead | shareWrite)], creation);
  } catch (const platform::systemCallError& error) {
    // The entry is not in the table yet, so a failed open leaves no handle behind.
    return call.fail(error.code, invalidHandleValue);
  }
  bool opensAny =
      creation == platform::fileCreation::createAlways || creation == platform::fileCreation::openAlways;
  // Success can carry a code: createAlways or openAlways on a file that was there returns a handle
  // and alreadyExists, while the other dispositions give 0.
  call.succeedWith(opensAny && existed ? winError::alreadyExists : 0);
  return imageHandles().add(std::move(entry));
}

std::uint32_t STDCALL deleteFileW(const char16_t* name) {
  serviceCall call;
  std::string path;
  if (std::uint32_t error = hostName(name, path)) return call.fail(error, 0u);
  if (std::uint32_t error = platform::deleteFile(path)) return call.fail(error, 0u);
  return 1;
}

std::uint32_t STDCALL setFilePointer(std::uint32_t handle, std::int32_t distance, std::int32_t* distanceHigh,
                                     std::uint32_t method) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, invalidHandleValue);
  if (method > positionFromEnd) return call.fail(winError::invalidParameter, invalidHandleValue);
  if (distanceHigh && !isCallerWritable(distanceHigh, 4))
    return call.fail(winError::noAccess, invalidHandleValue);
  // With a high half the two parts form one signed 64-bit distance, and the low part is made
  // unsigned so that its sign does not spread into the high one: high 0 and low -1 move forward by
  // 4294967295. Without it the low part keeps its sign, and -1 moves back by one.
  std::int64_t move = distanceHigh
                          ? static_cast<std::int64_t>(static_cast<std::uint64_t>(*distanceHigh) << 32 |
                                                      static_cast<std::uint32_t>(distance))
                          : distance;
  std::lock_guard guard(entry->lock);
  // What was read ahead has not been read by the program: the current position lies before it.
  std::int64_t ahead = static_cast<std::int64_t>(entry->readAhead.size());
  std::uint64_t target;
  if (entry->what == handleEntry::kind::file) {
    std::int64_t from = 0;
    try {
      if (method == positionFromEnd) from = static_cast<std::int64_t>(entry->file->size());
    } catch (const platform::systemCallError& error) {
      return call.fail(error.code, invalidHandleValue);
    }
    if (method == positionFromCurrent) from = static_cast<std::int64_t>(entry->position) - ahead;
    // From 100, a move of -100 reaches 0 and -101 is refused. The refusal comes before the entry
    // changes, so its position and buffers stay as they were.
    if (move < -from) return call.fail(winError::negativeSeek, invalidHandleValue);
    target = static_cast<std::uint64_t>(from + move);
  } else {
    // The descriptor has already moved past the bytes read ahead, so only a relative move is
    // shortened by them: 10 forward with 4 ahead becomes a seek of 6.
    platform::descriptorPosition moved = platform::seekIn(
        entry->standard, method == positionFromCurrent ? move - ahead : move, static_cast<int>(method));
    if (moved.error) return call.fail(moved.error, invalidHandleValue);
    target = moved.position;
  }
  // The buffers must go together with the old position, as readThrough gives them out before it
  // reads from the new one.
  entry->position = target;
  entry->readAhead.clear();
  entry->linePending.clear();
  if (distanceHigh) *distanceHigh = static_cast<std::int32_t>(target >> 32);
  // A low half of 0xFFFFFFFF looks like the failure value; the code 0 tells the caller that the
  // seek worked.
  call.succeedWith(0);
  return static_cast<std::uint32_t>(target);
}

std::uint32_t STDCALL getFileSize(std::uint32_t handle, std::uint32_t* sizeHigh) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, invalidHandleValue);
  if (sizeHigh && !isCallerWritable(sizeHigh, 4)) return call.fail(winError::noAccess, invalidHandleValue);
  std::lock_guard guard(entry->lock);
  // A file's exception is folded into the same error field that a descriptor's answer uses, so one
  // check below serves both.
  platform::descriptorPosition size;
  if (entry->what == handleEntry::kind::file) {
    try {
      size.position = entry->file->size();
    } catch (const platform::systemCallError& error) {
      size.error = error.code;
    }
  } else {
    size = platform::sizeOf(entry->standard);
  }
  if (size.error) return call.fail(size.error, invalidHandleValue);
  if (sizeHigh) *sizeHigh = static_cast<std::uint32_t>(size.position >> 32);
  // As with a seek, code 0 marks a size whose low half is 0xFFFFFFFF as valid.
  call.succeedWith(0);
  return static_cast<std::uint32_t>(size.position);
}

std::uint32_t STDCALL getFileType(std::uint32_t handle) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  constexpr auto unknown = static_cast<std::uint32_t>(platform::descriptorKind::unknown);
  if (!entry) return call.fail(winError::invalidHandle, unknown);
  // The code 0 separates a valid handle of unknown kind from an invalid handle, which returns the
  // same value.
  call.succeedWith(0);
  if (entry->what == handleEntry::kind::file)
    return static_cast<std::uint32_t>(platform::descriptorKind::disk);
  return static_cast<std::uint32_t>(platform::kindOf(entry->standard));
}

std::uint32_t STDCALL flushFileBuffers(std::uint32_t handle) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  std::lock_guard guard(entry->lock);
  // A handle without write access, standard input among them, has nothing to flush and is refused.
  if (!entry->writable) return call.fail(winError::accessDenied, 0u);
  if (entry->what == handleEntry::kind::standard) {
    if (std::uint32_t error = platform::syncDescriptor(entry->standard)) return call.fail(error, 0u);
    return 1;
  }
  try {
    entry->file->flush();
  } catch (const platform::systemCallError& error) {
    return call.fail(error.code, 0u);
  }
  return 1;
}

// Closes a handle of any kind: a file is closed, a thread's handle given up (the thread runs on),
// a standard handle leaves the table while its descriptor stays open for the loader.
std::uint32_t STDCALL closeHandle(std::uint32_t handle) {
  serviceCall call;
  // Removal comes first, so of two threads closing one handle only one gets the entry and the
  // other gets invalidHandle.
  std::shared_ptr<handleEntry> entry = imageHandles().remove(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  // Waits for a transfer in progress on another thread. The guard is declared after the entry, so
  // it unlocks before this reference to the mutex's owner is dropped.
  std::lock_guard guard(entry->lock);
  if (entry->what == handleEntry::kind::thread) platform::closeThreadHandle(entry->thread);
  if (entry->what == handleEntry::kind::file) entry->file->close();
  return 1;
}

} // namespace

// The span views a static array and so stays valid after the return.
std::span<const systemService> fileServices() {
  // Constant data, ready for a look-up during static initialisation too.
  static const systemService fileTable[] = {
      CVX_SERVICE_ENTRY(createFileW, "CreateFileW"),
      CVX_SERVICE_ENTRY(readFile, "ReadFile"),
      CVX_SERVICE_ENTRY(writeFile, "WriteFile"),
      CVX_SERVICE_ENTRY(setFilePointer, "SetFilePointer"),
      CVX_SERVICE_ENTRY(getFileSize, "GetFileSize"),
      CVX_SERVICE_ENTRY(getFileType, "GetFileType"),
      CVX_SERVICE_ENTRY(flushFileBuffers, "FlushFileBuffers"),
      CVX_SERVICE_ENTRY(deleteFileW, "DeleteFileW"),
      CVX_SERVICE_ENTRY(closeHandle, "CloseHandle"),
  };
  return fileTable;
}

} // namespace cvx::exec
