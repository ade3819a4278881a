// The list with room at both ends, against a std::vector doing the same: random insertions and
// erasures at the ends and inside (each side of the middle moves a different part), blocks opened
// in front, copies and moves, lists that share the pieces, stretches kept, over sizes that make it grow at
// either end many times.
#include "cvxc/TypeAnalysis/twoEndedList.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

using list = twoEnded::list<const int*, true>;

TEST(twoEndedListTest, followsAVectorThroughRandomChangesAtBothEndsAndInside) {
  static const int pieces[64] = {};
  std::mt19937 random(32);
  const auto piece = [&] { return &pieces[random() % 64]; };
  const auto below = [&](std::size_t n) { return n == 0 ? std::size_t{0} : random() % n; };
  list l;
  std::vector<const int*> v;
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (random() % 11) {
    case 0:
      l.push_back(piece());
      v.push_back(l.back());
      break;
    case 1:
      l.push_front(piece());
      v.insert(v.begin(), l.front());
      break;
    case 2: { // one piece at any place
      const std::size_t at = below(v.size() + 1);
      const int* p = piece();
      const int* const* placed = l.insert(l.begin() + at, p);
      EXPECT_EQ(placed, l.begin() + at);
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), p);
      break;
    }
    case 3: { // a block at any place
      std::vector<const int*> block(below(20));
      for (const int*& p : block) p = piece();
      const std::size_t at = below(v.size() + 1);
      l.insert(l.begin() + at, block.begin(), block.end());
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
      break;
    }
    case 4:
    case 5: { // a stretch out of any place, empty ones too
      const std::size_t from = below(v.size() + 1);
      const std::size_t count = below(std::min<std::size_t>(v.size() - from, 30) + 1);
      const int* const* next = l.erase(l.begin() + from, l.begin() + from + count);
      EXPECT_EQ(next, l.begin() + from);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(from),
              v.begin() + static_cast<std::ptrdiff_t>(from + count));
      break;
    }
    case 6: { // a block opened in front and filled
      const std::size_t count = below(40);
      const int** out = l.openFront(count);
      std::vector<const int*> block(count);
      for (std::size_t k = 0; k < count; ++k) out[k] = block[k] = piece();
      v.insert(v.begin(), block.begin(), block.end());
      break;
    }
    case 7: { // a copy goes on alone; the original moves into another list and back
      list copy(l);
      list moved(std::move(l));
      EXPECT_TRUE(l.empty());
      copy.push_front(piece());
      l = std::move(moved);
      ASSERT_TRUE(copy.size() == v.size() + 1 && std::equal(copy.begin() + 1, copy.end(), v.begin()));
      // A copy with room in front, grown there within the room and past it.
      list roomy(l, below(20));
      std::vector<const int*> grown = v;
      for (std::size_t k = below(30); k-- > 0;) {
        roomy.push_front(piece());
        grown.insert(grown.begin(), roomy.front());
      }
      ASSERT_TRUE(roomy == grown);
      break;
    }
    case 8: { // a list that shares the pieces: a write to either leaves the other as it was
      list shared = list::sharing(l);
      if (random() % 3 == 0) { // the first goes before either writes; the other goes on alone
        l = list();
        l = std::move(shared);
        break;
      }
      const bool sharerWrites = random() % 2 != 0;
      list& writer = sharerWrites ? shared : l;
      list& reader = sharerWrites ? l : shared;
      writer.push_front(piece());
      writer[below(v.size() + 1)] = piece();
      if (!v.empty()) writer.erase(writer.end() - 1);
      ASSERT_TRUE(reader == v);
      // The written one goes; the other goes on as the list.
      if (&reader != &l) l = std::move(reader);
      break;
    }
    case 9: { // a stretch kept without a write: a list sharing the array still reads all of it
      const std::size_t from = below(v.size() + 1);
      const std::size_t to = from + below(v.size() - from + 1);
      list whole = list::sharing(l);
      l.keepOnly(from, to);
      if (!whole.empty()) {
        EXPECT_TRUE(l.isShared());
      }
      l.push_front(piece());
      ASSERT_TRUE(whole == v);
      std::vector<const int*> kept(v.begin() + static_cast<std::ptrdiff_t>(from),
                                   v.begin() + static_cast<std::ptrdiff_t>(to));
      kept.insert(kept.begin(), l.front());
      v = std::move(kept);
      break;
    }
    default:
      if (v.size() > 3000) {
        l.clear();
        v.clear();
      }
      break;
    }
    ASSERT_TRUE(l == v);
  }
}

} // namespace
} // namespace cvx::compiler
