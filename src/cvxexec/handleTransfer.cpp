// Reads and writes through handles (see handleTransfer.h).
#include "cvxexec/handleTransfer.h"

#include "platform/textEncoding.h"

#include <algorithm>
#include <cstring>

namespace cvx::exec {

namespace winError = platform::winError;

platform::descriptorTransfer readThrough(handleEntry& entry, void* buffer, std::size_t size) {
  if (!entry.readable) return {0, winError::accessDenied};
  // Characters a console read decoded but did not give out go back to bytes.
  if (!entry.linePending.empty()) {
    entry.readAhead.insert(0, platform::utf16ToUtf8(entry.linePending));
    entry.linePending.clear();
  }
  if (!entry.readAhead.empty()) {
    std::size_t count = std::min(size, entry.readAhead.size());
    std::memcpy(buffer, entry.readAhead.data(), count);
    entry.readAhead.erase(0, count);
    return {count, 0};
  }
  return readSource(entry, buffer, size);
}

platform::descriptorTransfer readSource(handleEntry& entry, void* buffer, std::size_t size) {
  if (entry.what == handleEntry::kind::standard) return platform::readFrom(entry.standard, buffer, size);
  try {
    std::size_t count = entry.file->readAt(entry.position, buffer, size);
    entry.position += count;
    return {count, 0};
  } catch (const platform::systemCallError& error) {
    return {0, error.code};
  }
}

platform::descriptorTransfer writeThrough(handleEntry& entry, const void* bytes, std::size_t size) {
  if (!entry.writable) return {0, winError::accessDenied};
  if (entry.what == handleEntry::kind::standard) return platform::writeTo(entry.standard, bytes, size);
  // Writing moves the position past what was read ahead: those bytes are given up.
  entry.position -= entry.readAhead.size();
  entry.readAhead.clear();
  entry.linePending.clear();
  try {
    std::size_t count = entry.file->writeAt(entry.position, bytes, size);
    entry.position += count;
    return {count, count == size ? 0 : winError::diskFull};
  } catch (const platform::systemCallError& error) {
    return {0, error.code};
  }
}

} // namespace cvx::exec
