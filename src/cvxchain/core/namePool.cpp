// Name pools of chain and B+tree names: look-up, insertion at `used`, removal by rebuilding, and
// the walks that check a pool read from a file.
#include "cvxchain/core/namePool.h"

#include "platform/textCase.h"

#include <set>
#include <vector>

namespace cvx::chain {

// The first differing lowered unit decides, then the shorter length, and only then the raw units.
// "ab" sorts before "ABC" by length, while "a" and "A" tie until the raw units put "A" (65) before
// "a" (97). The result is 0 only for identical names, so names that differ just in case can share
// a pool.
int compareNames(const unitString& a, const unitString& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = platform::toLowerChar(a[i]), y = platform::toLowerChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// An empty pool is its 16-byte head alone, with size and used both 16. Root stays 0, which serves
// as the null link because no node can start inside the head.
byteImage namePool::make(std::uint32_t growth) {
  byteImage pool(16, 0);
  setWordAt(pool, 0, 16);
  setWordAt(pool, 4, 16);
  setWordAt(pool, 8, growth);
  return pool;
}

unitString namePool::nameAt(const byteImage& pool, std::uint32_t offset) const {
  unitString name;
  // Clamping to the block's real size keeps a too-large used word from leading reads past the end.
  // A name without its NUL simply ends at this bound.
  std::size_t used = std::min<std::size_t>(wordAt(pool, 4), pool.size());
  for (std::size_t at = offset + 12; at + unitSize_ <= used; at += unitSize_) {
    char16_t unit = unitSize_ == 2 ? char16_t(pool[at] | (pool[at + 1] << 8)) : char16_t(pool[at]);
    if (unit == 0) break;
    name.push_back(unit);
  }
  return name;
}

std::optional<std::uint32_t> namePool::find(const byteImage& pool, const unitString& name) const {
  std::uint32_t at = wordAt(pool, 12);
  std::size_t steps = 0;
  // A tree cannot have more nodes than the block has bytes, so the step count ends a search caught
  // in a cycle, and the name counts as not found.
  while (at != 0 && at + 12 <= pool.size() && ++steps <= pool.size()) {
    int c = compareNames(name, nameAt(pool, at));
    if (c == 0) return wordAt(pool, at + 8);
    at = wordAt(pool, at + (c < 0 ? 0 : 4));
  }
  return std::nullopt;
}

void namePool::insert(byteImage& pool, const unitString& name, std::uint32_t value) const {
  // Find the empty link the name belongs to.
  std::size_t link = 12;
  std::uint32_t at = wordAt(pool, 12);
  while (at != 0) {
    int c = compareNames(name, nameAt(pool, at));
    // The link is kept as an offset, not a pointer, so it still holds after the resize below moves
    // the block.
    link = at + (c < 0 ? 0 : 4);
    at = wordAt(pool, link);
  }
  std::uint32_t nodeSize = 12 + unitSize_ * static_cast<std::uint32_t>(name.size() + 1);
  std::uint32_t used = wordAt(pool, 4), size = wordAt(pool, 0);
  if (used + nodeSize > size) {
    // Grows by the pool's step, or by more if the node needs it. With 2-byte units and growth 64,
    // adding "ab" to a fresh pool needs 12 + 2 * 3 = 18 bytes: 34 exceeds 16, so the block becomes
    // max(34, 80) = 80.
    std::uint32_t grown = std::max(used + nodeSize, size + wordAt(pool, 8));
    pool.resize(grown, 0);
    setWordAt(pool, 0, grown);
  }
  // Zeroing gives the node two empty links and the name its closing NUL, which the loop below
  // doesn't write.
  std::fill(pool.begin() + used, pool.begin() + used + nodeSize, 0);
  setWordAt(pool, used + 8, value);
  for (std::size_t i = 0; i < name.size(); ++i) {
    pool[used + 12 + unitSize_ * i] = static_cast<std::uint8_t>(name[i]);
    if (unitSize_ == 2) pool[used + 13 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  setWordAt(pool, link, used);
  setWordAt(pool, 4, used + nodeSize);
}

void namePool::insertList(byteImage& pool, const std::vector<std::pair<unitString, std::uint32_t>>& list,
                          std::size_t lo, std::size_t hi) const {
  // Bisection order keeps the rebuilt tree balanced; an explicit stack bounds the depth.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{lo, hi}};
  while (!ranges.empty()) {
    auto [l, h] = ranges.back();
    ranges.pop_back();
    if (l >= h) continue;
    std::size_t mid = (l + h) / 2;
    // Of several identical names only the one reached first goes in.
    if (!find(pool, list[mid].first)) insert(pool, list[mid].first, list[mid].second);
    // The left half is pushed last and so handled first: five entries go in as 2, 1, 0, 4, 3.
    ranges.push_back({mid + 1, h});
    ranges.push_back({l, mid});
  }
}

static bool preOrder(const byteImage& pool, std::uint32_t unitSize,
                     const std::function<void(std::uint32_t)>& visit) {
  std::uint32_t used = wordAt(pool, 4);
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> stack;
  if (wordAt(pool, 12) != 0) stack.push_back(wordAt(pool, 12));
  while (!stack.empty()) {
    std::uint32_t at = stack.back();
    stack.pop_back();
    // The node's words and at least one unit must lie below used. The sum is 64-bit so a huge
    // offset cannot wrap, and a node reached twice means a cycle or a shared child.
    if (at < 16 || std::uint64_t(at) + 12 + unitSize > used || !seen.insert(at).second) return false;
    visit(at);
    if (wordAt(pool, at + 4)) stack.push_back(wordAt(pool, at + 4));
    if (wordAt(pool, at)) stack.push_back(wordAt(pool, at));
  }
  return true;
}

void namePool::remove(byteImage& pool, const unitString& name) const {
  auto value = find(pool, name);
  if (!value) return;
  std::vector<std::pair<unitString, std::uint32_t>> list;
  preOrder(pool, unitSize_, [&](std::uint32_t at) {
    if (wordAt(pool, at + 8) != *value) list.emplace_back(nameAt(pool, at), wordAt(pool, at + 8));
  });
  byteImage rebuilt = make(wordAt(pool, 8));
  insertList(rebuilt, list, 0, list.size());
  pool = std::move(rebuilt);
}

bool namePool::walk(const byteImage& pool,
                    const std::function<void(const unitString&, std::uint32_t)>& visit) const {
  std::uint32_t used = wordAt(pool, 4);
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> stack;
  std::uint32_t at = wordAt(pool, 12);
  while (at != 0 || !stack.empty()) {
    while (at != 0) {
      // Nodes are checked on the way down, before their links are read. Names visited before a bad
      // node is met have already been reported when this returns false.
      if (at < 16 || std::uint64_t(at) + 12 + unitSize_ > used || !seen.insert(at).second) return false;
      stack.push_back(at);
      at = wordAt(pool, at);
    }
    at = stack.back();
    stack.pop_back();
    visit(nameAt(pool, at), wordAt(pool, at + 8));
    at = wordAt(pool, at + 4);
  }
  return true;
}

bool namePool::wellFormed(const byteImage& pool) const {
  // The length test comes first, so the head words are read only when the head is there. With used
  // no larger than the block, the walk's checks against used also keep it inside the block.
  if (pool.size() < 16 || wordAt(pool, 0) != pool.size() || wordAt(pool, 4) < 16 ||
      wordAt(pool, 4) > pool.size())
    return false;
  return walk(pool, [](const unitString&, std::uint32_t) {});
}

void namePool::reorder(byteImage& pool) const {
  std::vector<std::pair<unitString, std::uint32_t>> list;
  bool ordered = true;
  walk(pool, [&](const unitString& name, std::uint32_t value) {
    // Equal neighbours count as out of order too, so duplicates also lead to a rebuild.
    if (!list.empty() && compareNames(list.back().first, name) >= 0) ordered = false;
    list.emplace_back(name, value);
  });
  if (ordered) return;
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return compareNames(a.first, b.first) < 0; });
  byteImage rebuilt = make(wordAt(pool, 8));
  insertList(rebuilt, list, 0, list.size());
  pool = std::move(rebuilt);
}

} // namespace cvx::chain
