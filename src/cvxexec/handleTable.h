// The handles an image's kernel32 services hand out, in one table: started threads, the standard
// input, output and error, and files the program opened. A handle is a number of the table's own
// (a multiple of 4, never reused, so a closed handle stays invalid); 0 and all ones are never
// handles. Each entry carries what its services need between calls: a file's position, the bytes
// of input read ahead of the caller, the console mode, an unfinished surrogate pair of output.
#pragma once

#include "platform/lockableFile.h"
#include "platform/standardDescriptors.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cvx::exec {

struct handleEntry {
  enum class kind { thread, standard, file } what;
  std::uint32_t thread = 0;                     // the platform's thread handle
  platform::standardDescriptor standard{};      // for kind::standard
  std::unique_ptr<platform::lockableFile> file; // for kind::file
  bool readable = true, writable = true;        // the access the file was opened with
  std::uint64_t position = 0;                   // a file's position (after `readAhead`)
  std::uint32_t consoleMode = 0;
  std::string readAhead;      // bytes read but not yet given out
  std::u16string linePending; // a line's characters not yet given out
  char16_t highSurrogate = 0; // written without its low half yet
  std::mutex lock;            // held by a service while it uses the entry
};

// The table of the process's images. Thread-safe; an entry stays alive while a service holds it,
// even when another thread closes its handle.
class handleTable {
public:
  handleTable();
  std::uint32_t add(std::shared_ptr<handleEntry> entry);
  // The entry, or null for a value that is not an open handle.
  std::shared_ptr<handleEntry> find(std::uint32_t handle) const;
  // The entry of a handle that reads and writes bytes (a standard handle or a file), or null.
  std::shared_ptr<handleEntry> findStream(std::uint32_t handle) const;
  // Removes the handle and gives its entry (null when it was not open).
  std::shared_ptr<handleEntry> remove(std::uint32_t handle);
  // The handles of the standard descriptors, made when the table is.
  std::uint32_t standardHandle(platform::standardDescriptor which) const {
    return standard_[static_cast<int>(which)];
  }

private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 4;
  std::uint32_t standard_[3] = {};
  std::unordered_map<std::uint32_t, std::shared_ptr<handleEntry>> entries_;
};

handleTable& imageHandles();

} // namespace cvx::exec
