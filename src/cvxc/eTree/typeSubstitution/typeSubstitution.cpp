// Type substitutions: construction, the ordered entries and the shared empty substitution.
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRunContext.h"

#include <algorithm>
#include <cstring>

namespace cvx::compiler {

using namespace eTree;

namespace {
// Names ordered by their texts, code unit by code unit.
bool nameBefore(eSymbol a, eSymbol b) {
  return std::u16string_view(a) < std::u16string_view(b);
}
} // namespace

// Keeps entries_ sorted by name text with one entry per name, which lookUp's binary search and the
// order of _getAll_nd rest on. Storing B, A, B with types t1, t2, t3 leaves A with t2 and B with
// t3.
void typeSubstitution::store(eSymbol name, const eTypeExpression* type) {
  entry* end = entries_ + count_;
  entry* at =
      std::lower_bound(entries_, end, name, [](const entry& e, eSymbol n) { return nameBefore(e.name, n); });
  if (at != end && at->name == name) {
    at->type = type; // a later value under the same name replaces the earlier
    return;
  }
  if (count_ == capacity_) {
    const std::uint32_t capacity = capacity_ ? capacity_ * 2 : 4;
    auto* grown = static_cast<entry*>(holderRegion().allocate(capacity * sizeof(entry), alignof(entry)));
    if (count_) std::memcpy(grown, entries_, count_ * sizeof(entry));
    // `at` still points into the old array, so its offset is carried over before entries_ changes.
    at = grown + (at - entries_);
    entries_ = grown;
    capacity_ = capacity;
  }
  // `end` may belong to the replaced array by now, so the end is computed again. With four entries
  // and an insertion at index 1, three move up.
  std::memmove(at + 1, at, (entries_ + count_ - at) * sizeof(entry));
  *at = entry{name, type};
  ++count_;
}

const eTypeExpression* typeSubstitution::lookUp(eSymbol name) const {
  const entry* end = entries_ + count_;
  const entry* at = std::lower_bound(static_cast<const entry*>(entries_), end, name,
                                     [](const entry& e, eSymbol n) { return nameBefore(e.name, n); });
  return at != end && at->name == name ? at->type : nullptr;
}

typeSubstitution* typeSubstitution::null() {
  eRunContext& context = runContext();
  // Made on first use and kept in the run context, so it has to lie in the run's region and not in
  // whichever region is current.
  if (!context.nullSubstitution) {
    regionGuard guard(runRegion());
    context.nullSubstitution = runRegion().make<typeSubstitution>();
  }
  return context.nullSubstitution;
}

void typeSubstitution::_getAll_nd(eYield<eSymbol, const eTypeExpression*> yield) const {
  for (std::uint32_t i = 0; i < count_; ++i)
    if (!yield(entries_[i].name, entries_[i].type)) return;
}

} // namespace cvx::compiler
