// The DDE string-handle table.
#include "ddeStringTable.h"

namespace cvx::gui {

// Maps names to handles through slots, a name index and a set of free slots, which must change
// together. A known name is answered before the capacity test, so it still resolves in a full
// table. A handle is created after that test, so none is made without a slot to hold it.
ddeStringTable::lookup ddeStringTable::find(std::string_view name, const createHandle& create) {
  if (name.empty()) return {};
  const std::string key(name);
  if (const auto known = byName_.find(key); known != byName_.end()) return {{}, slots_[known->second].handle};
  if (freeSlots_.empty() && slots_.size() == ddeStringSlots) return {{6630, u"Too many string handles"}, 0};
  const std::uint32_t handle = create(name);
  if (handle == 0) return {};
  std::size_t index = slots_.size();
  if (!freeSlots_.empty()) {
    index = *freeSlots_.begin();
    freeSlots_.erase(freeSlots_.begin());
  } else {
    slots_.emplace_back();
  }
  slots_[index] = {handle, key};
  byName_.emplace(key, index);
  ++used_;
  return {{}, handle};
}

bool ddeStringTable::release(std::uint32_t handle) {
  // Free slots hold 0, so the search below would match one.
  if (handle == 0) return false;
  for (std::size_t index = 0; index < slots_.size(); ++index)
    if (slots_[index].handle == handle) {
      // The index entry goes first, while the slot still has its name.
      byName_.erase(slots_[index].name);
      slots_[index] = {};
      freeSlots_.insert(index);
      --used_;
      return true;
    }
  return false;
}

// Handles come back in slot order; freeing them is left to the caller.
std::vector<std::uint32_t> ddeStringTable::takeAll() {
  std::vector<std::uint32_t> handles;
  for (const slot& entry : slots_)
    if (entry.handle != 0) handles.push_back(entry.handle);
  slots_.clear();
  byName_.clear();
  freeSlots_.clear();
  used_ = 0;
  return handles;
}

} // namespace cvx::gui
