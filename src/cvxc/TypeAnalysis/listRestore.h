// How a list goes back to what it was before a change: the search of an isle keeps one working
// isle and, per level, what turns each of its lists back. A step of the search changes few
// pieces, but it may take some from the front and some from the back, so that the rest moves:
// the two lists are compared with the shift that brings them into line again, and only the
// pieces in between are kept. What is kept grows with the change, not with the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace cvx::compiler::listRestore {

// One stretch that differs: in the list after the change it starts at `at` and holds `changed`
// pieces; before the change it held `before`.
template <class T> struct stretch {
  std::size_t at = 0;
  std::size_t changed = 0;
  std::vector<T> before;
};

// The stretches in list order.
template <class T> using restore = std::vector<stretch<T>>;

// The farthest two lists are looked ahead to find them in line again after a difference; past it
// the rest (up to the common end) is kept whole.
inline constexpr std::size_t lookAhead = 16;

// Blocks of pieces the two lists are known to share, which need not be compared one by one:
// none here. A finder of such blocks answers, for places in line in both lists, how many pieces
// from there on (sameFrom, asked with places that only grow) or up to there (sameUpTo, asked with
// ends that only shrink) are the same in both; 0 when it does not know.
struct noSharedBlocks {
  std::size_t sameFrom(std::size_t, std::size_t) { return 0; }
  std::size_t sameUpTo(std::size_t, std::size_t) { return 0; }
};

// What turns `after` back into `before`; `same` tells pieces that need not be kept. The shared
// blocks only save comparisons: the restore is the one the comparisons would give.
template <class List, class Same, class Shared, class T = typename List::value_type>
restore<T> restoreOf(const List& before, const List& after, Same same, Shared& shared) {
  restore<T> r;
  // Read through the lists' own iterators, which a list with room at its ends answers directly.
  const auto was = before.begin();
  const auto now = after.begin();
  // The common end first, as it stands.
  std::size_t beforeEnd = before.size();
  std::size_t afterEnd = after.size();
  while (beforeEnd > 0 && afterEnd > 0) {
    if (const std::size_t block = std::min({shared.sameUpTo(beforeEnd, afterEnd), beforeEnd, afterEnd})) {
      beforeEnd -= block;
      afterEnd -= block;
      continue;
    }
    if (!same(was[beforeEnd - 1], now[afterEnd - 1])) break;
    --beforeEnd;
    --afterEnd;
  }
  std::size_t b = 0;
  std::size_t a = 0;
  const auto keep = [&](std::size_t beforeCount, std::size_t afterCount) {
    stretch<T> s;
    s.at = a;
    s.changed = afterCount;
    s.before.assign(was + static_cast<std::ptrdiff_t>(b), was + static_cast<std::ptrdiff_t>(b + beforeCount));
    r.push_back(std::move(s));
    b += beforeCount;
    a += afterCount;
  };
  while (b < beforeEnd && a < afterEnd) {
    if (const std::size_t block = std::min({shared.sameFrom(b, a), beforeEnd - b, afterEnd - a})) {
      b += block;
      a += block;
      continue;
    }
    if (same(was[b], now[a])) {
      ++b;
      ++a;
      continue;
    }
    // The nearest pair of places in line again: the fewest pieces skipped on both sides together.
    bool found = false;
    for (std::size_t skipped = 1; skipped <= 2 * lookAhead && !found; ++skipped)
      for (std::size_t fromBefore = 0; fromBefore <= skipped; ++fromBefore) {
        const std::size_t fromAfter = skipped - fromBefore;
        if (fromBefore > lookAhead || fromAfter > lookAhead) continue;
        if (b + fromBefore >= beforeEnd || a + fromAfter >= afterEnd) continue;
        if (same(was[b + fromBefore], now[a + fromAfter])) {
          keep(fromBefore, fromAfter);
          found = true;
          break;
        }
      }
    if (!found) break;
  }
  if (b < beforeEnd || a < afterEnd) keep(beforeEnd - b, afterEnd - a);
  return r;
}

template <class List, class Same, class T = typename List::value_type>
restore<T> restoreOf(const List& before, const List& after, Same same) {
  noSharedBlocks none;
  return restoreOf(before, after, same, none);
}

// Turns the list after the change back into the list before it; the restore is used up.
template <class List, class T = typename List::value_type> void apply(List& list, restore<T>& r) {
  // From the last stretch to the first, so that the places of those before it stay.
  for (std::size_t k = r.size(); k-- > 0;) {
    stretch<T>& s = r[k];
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(s.at);
    const std::size_t kept = std::min(s.changed, s.before.size());
    std::move(s.before.begin(), s.before.begin() + static_cast<std::ptrdiff_t>(kept), first);
    if (s.changed > kept)
      list.erase(first + static_cast<std::ptrdiff_t>(kept), first + static_cast<std::ptrdiff_t>(s.changed));
    else
      list.insert(first + static_cast<std::ptrdiff_t>(kept),
                  std::make_move_iterator(s.before.begin() + static_cast<std::ptrdiff_t>(kept)),
                  std::make_move_iterator(s.before.end()));
  }
  r.clear();
}

} // namespace cvx::compiler::listRestore
