// The pattern and replacement histories.
#include "cvxedit/core/searchState.h"

namespace cvx::edit {

// Keeps texts in order of last use, so the text added last is at the back and current_ points at
// it.
void TextHistory::add(std::u16string_view text) {
  for (int k = count() - 1; k >= 0; --k) {
    if (entries_[k] == text) {
      std::u16string entry = std::move(entries_[k]);
      entries_.erase(entries_.begin() + k);
      entries_.push_back(std::move(entry));
      current_ = count() - 1;
      return;
    }
  }
  // The oldest entry is at index 0.
  if (count() == slots) entries_.erase(entries_.begin());
  entries_.emplace_back(text.substr(0, static_cast<std::size_t>(maxLength)));
  current_ = count() - 1;
}

} // namespace cvx::edit
