// The console services of kernel32 for images: standard handles, WriteConsoleW and ReadConsoleW,
// console modes and the output code page. The program's text is UTF-16; the terminal, pipe or file
// behind a standard handle gets and gives UTF-8. A redirected standard handle takes console reads
// and writes as a file would (its text in UTF-8); the console modes belong to terminals only.
// ReadConsoleW gives one line at a time with the line end as it came, then 0 characters at the end
// of input.
#include "cvxexec/callerMemory.h"
#include "cvxexec/handleTransfer.h"
#include "cvxexec/serviceCall.h"
#include "cvxexec/serviceTables.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <cstring>

namespace cvx::exec {
namespace {

constexpr std::uint32_t standardInputNumber = static_cast<std::uint32_t>(-10);
constexpr std::uint32_t standardErrorNumber = static_cast<std::uint32_t>(-12);
// The mode bits a console input (output) handle takes.
constexpr std::uint32_t inputModeBits = 0x3FF, outputModeBits = 0x1F;
constexpr std::size_t readChunk = 4096;

// The entry of a standard handle that is a terminal.
std::shared_ptr<handleEntry> consoleEntry(std::uint32_t handle) {
  std::shared_ptr<handleEntry> entry = imageHandles().find(handle);
  if (!entry || entry->what != handleEntry::kind::standard ||
      platform::kindOf(entry->standard) != platform::descriptorKind::character)
    return nullptr;
  return entry;
}

std::uint32_t STDCALL getStdHandle(std::uint32_t which) {
  serviceCall call;
  if (which < standardErrorNumber || which > standardInputNumber)
    return call.fail(winError::invalidHandle, invalidHandleValue);
  return imageHandles().standardHandle(
      static_cast<platform::standardDescriptor>(standardInputNumber - which));
}

std::uint32_t STDCALL writeConsoleW(std::uint32_t handle, const char16_t* text, std::uint32_t count,
                                    std::uint32_t* written, void* /*reserved*/) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  if (written && !isCallerWritable(written, 4)) return call.fail(winError::noAccess, 0u);
  if (!isCallerReadable(text, 2ull * count)) return call.fail(winError::noAccess, 0u);
  std::lock_guard guard(entry->lock);
  if (written) *written = 0;
  std::u16string units;
  if (entry->highSurrogate) units.push_back(entry->highSurrogate);
  units.append(text, count);
  // A high surrogate at the end waits for its low half in the next write.
  entry->highSurrogate = 0;
  if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00) {
    entry->highSurrogate = units.back();
    units.pop_back();
  }
  std::string bytes = platform::utf16ToUtf8(units);
  platform::descriptorTransfer done = writeThrough(*entry, bytes.data(), bytes.size());
  if (done.error) return call.fail(done.error, 0u);
  if (written) *written = count;
  return 1;
}

// Reads until the bytes read ahead hold a line end or the input ends; 0 or the error code.
std::uint32_t readLine(handleEntry& entry) {
  char chunk[readChunk];
  while (entry.readAhead.find('\n') == std::string::npos) {
    platform::descriptorTransfer done = readSource(entry, chunk, sizeof chunk);
    if (done.error) return done.error;
    if (done.count == 0) break;
    entry.readAhead.append(chunk, done.count);
  }
  std::size_t end = entry.readAhead.find('\n');
  end = end == std::string::npos ? entry.readAhead.size() : end + 1;
  entry.linePending = platform::utf8ToUtf16(std::string_view(entry.readAhead).substr(0, end));
  entry.readAhead.erase(0, end);
  return 0;
}

std::uint32_t STDCALL readConsoleW(std::uint32_t handle, char16_t* buffer, std::uint32_t count,
                                   std::uint32_t* read, void* /*control*/) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = imageHandles().findStream(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  if (!read) return call.fail(winError::invalidParameter, 0u);
  if (!isCallerWritable(read, 4) || !isCallerWritable(buffer, 2ull * count))
    return call.fail(winError::noAccess, 0u);
  std::lock_guard guard(entry->lock);
  *read = 0;
  if (!entry->readable) return call.fail(winError::accessDenied, 0u);
  if (count == 0) return 1;
  if (entry->linePending.empty())
    if (std::uint32_t error = readLine(*entry)) return call.fail(error, 0u);
  std::size_t given = std::min<std::size_t>(count, entry->linePending.size());
  std::memcpy(buffer, entry->linePending.data(), 2 * given);
  entry->linePending.erase(0, given);
  *read = static_cast<std::uint32_t>(given);
  return 1;
}

std::uint32_t STDCALL getConsoleMode(std::uint32_t handle, std::uint32_t* mode) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = consoleEntry(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  if (!mode) return call.fail(winError::invalidParameter, 0u);
  if (!isCallerWritable(mode, 4)) return call.fail(winError::noAccess, 0u);
  std::lock_guard guard(entry->lock);
  *mode = entry->consoleMode;
  return 1;
}

// The mode is kept for GetConsoleMode; the terminal itself stays as it is.
std::uint32_t STDCALL setConsoleMode(std::uint32_t handle, std::uint32_t mode) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = consoleEntry(handle);
  if (!entry) return call.fail(winError::invalidHandle, 0u);
  bool input = entry->standard == platform::standardDescriptor::input;
  if (mode & ~(input ? inputModeBits : outputModeBits)) return call.fail(winError::invalidParameter, 0u);
  std::lock_guard guard(entry->lock);
  entry->consoleMode = mode;
  return 1;
}

// Console text goes out as UTF-8 whatever a program asks for, so UTF-8 is the one output code page.
std::uint32_t STDCALL getConsoleOutputCP() {
  return platform::utf8CodePage;
}

std::uint32_t STDCALL setConsoleOutputCP(std::uint32_t codePage) {
  serviceCall call;
  if (codePage != platform::utf8CodePage) return call.fail(winError::invalidParameter, 0u);
  return 1;
}

} // namespace

std::span<const systemService> consoleServices() {
  // Constant data, ready for a look-up during static initialisation too.
  static const systemService consoleTable[] = {
      CVX_SERVICE_ENTRY(getStdHandle, "GetStdHandle"),
      CVX_SERVICE_ENTRY(writeConsoleW, "WriteConsoleW"),
      CVX_SERVICE_ENTRY(readConsoleW, "ReadConsoleW"),
      CVX_SERVICE_ENTRY(getConsoleMode, "GetConsoleMode"),
      CVX_SERVICE_ENTRY(setConsoleMode, "SetConsoleMode"),
      CVX_SERVICE_ENTRY(getConsoleOutputCP, "GetConsoleOutputCP"),
      CVX_SERVICE_ENTRY(setConsoleOutputCP, "SetConsoleOutputCP"),
  };
  return consoleTable;
}

} // namespace cvx::exec
