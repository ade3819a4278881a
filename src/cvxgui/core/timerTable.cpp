// Timer bookkeeping over chained blocks.
#include "timerTable.h"

#include <algorithm>

namespace cvx::gui {

// Free entries hold id 0 and so cannot raise the maximum: an empty table gives 899 + 1 = 900, and
// a largest id of 950 gives 951.
std::uint32_t timerTable::nextId() const {
  std::uint32_t largest = firstId - 1;
  for (const auto& b : blocks_)
    for (const auto& e : *b) largest = std::max(largest, e.id);
  return largest == UINT32_MAX ? 0 : largest + 1;
}

void timerTable::add(const timerEntry& entry) {
  if (!blocks_.empty()) {
    for (auto& e : *blocks_.front()) {
      if (e.id == 0) {
        e = entry;
        return;
      }
    }
  }
  blocks_.insert(blocks_.begin(), std::make_unique<block>());
  (*blocks_.front())[0] = entry;
}

std::optional<timerEntry> timerTable::remove(std::uint32_t id) {
  // Free entries carry id 0, so a search for 0 would match one and hand it back as a timer.
  if (id == 0) return std::nullopt;
  for (auto& b : blocks_) {
    for (auto& e : *b) {
      if (e.id == id) {
        timerEntry found = e;
        e = {};
        return found;
      }
    }
  }
  return std::nullopt;
}

} // namespace cvx::gui
