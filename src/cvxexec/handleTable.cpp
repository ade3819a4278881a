// The images' handle table (see handleTable.h).
#include "cvxexec/handleTable.h"

namespace cvx::exec {

namespace {
// The console modes a terminal starts with: processed, line and echoed input; processed output
// that wraps at the end of the line.
constexpr std::uint32_t initialInputMode = 0x7, initialOutputMode = 0x3;
} // namespace

// Adds the entries in the order input, output, error, so their handles are 4, 8 and 12.
handleTable::handleTable() {
  using platform::standardDescriptor;
  for (standardDescriptor which :
       {standardDescriptor::input, standardDescriptor::output, standardDescriptor::error}) {
    auto entry = std::make_shared<handleEntry>();
    entry->what = handleEntry::kind::standard;
    entry->standard = which;
    bool input = which == standardDescriptor::input;
    entry->consoleMode = input ? initialInputMode : initialOutputMode;
    // Both flags default to true, so each standard handle is narrowed to one direction here.
    entry->readable = input;
    entry->writable = !input;
    standard_[static_cast<int>(which)] = add(std::move(entry));
  }
}

std::uint32_t handleTable::add(std::shared_ptr<handleEntry> entry) {
  std::lock_guard guard(mutex_);
  std::uint32_t handle = next_;
  next_ += 4;
  entries_.emplace(handle, std::move(entry));
  return handle;
}

std::shared_ptr<handleEntry> handleTable::find(std::uint32_t handle) const {
  std::lock_guard guard(mutex_);
  auto at = entries_.find(handle);
  return at == entries_.end() ? nullptr : at->second;
}

// Leaves out thread entries, which have neither a file nor a descriptor to move bytes through.
std::shared_ptr<handleEntry> handleTable::findStream(std::uint32_t handle) const {
  std::shared_ptr<handleEntry> entry = find(handle);
  if (entry && entry->what == handleEntry::kind::thread) return nullptr;
  return entry;
}

std::shared_ptr<handleEntry> handleTable::remove(std::uint32_t handle) {
  std::lock_guard guard(mutex_);
  auto at = entries_.find(handle);
  if (at == entries_.end()) return nullptr;
  // Moved out before the erase destroys the map's own pointer. The caller then drops the entry
  // outside mutex_, so closing a file does not hold up other look-ups.
  std::shared_ptr<handleEntry> entry = std::move(at->second);
  entries_.erase(at);
  return entry;
}

// Built on the first call, which C++ makes safe between threads, so the standard handles exist
// before any look-up.
handleTable& imageHandles() {
  static handleTable table;
  return table;
}

} // namespace cvx::exec
