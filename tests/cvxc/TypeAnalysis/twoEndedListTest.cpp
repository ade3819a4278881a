// The list with room at both ends, against a std::vector doing the same: random insertions and
// erasures at the ends and inside (each side of the middle moves a different part), blocks opened
// in front, copies and moves, lists that share the pieces, stretches kept, lists lent and given
// back, over sizes that make it grow at
// either end many times.
#include "cvxc/TypeAnalysis/twoEndedList.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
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
    switch (random() % 12) {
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
        EXPECT_TRUE(l.writeCopies());
      }
      l.push_front(piece());
      ASSERT_TRUE(whole == v);
      std::vector<const int*> kept(v.begin() + static_cast<std::ptrdiff_t>(from),
                                   v.begin() + static_cast<std::ptrdiff_t>(to));
      kept.insert(kept.begin(), l.front());
      v = std::move(kept);
      break;
    }
    case 10: { // lent: the borrower writes at both ends, inside and past a kept stretch, and lends
               // on in turn; each list given back is as it was lent
      const auto edit = [&](list& borrowed, std::vector<const int*>& w) {
        for (int e = 0; e < 8; ++e) {
          switch (random() % 5) {
          case 0:
            borrowed.push_front(piece());
            w.insert(w.begin(), borrowed.front());
            break;
          case 1:
            borrowed.push_back(piece());
            w.push_back(borrowed.back());
            break;
          case 2: { // a piece out near an end or inside
            if (w.empty()) break;
            const std::size_t at = below(w.size());
            borrowed.erase(std::as_const(borrowed).begin() + at);
            w.erase(w.begin() + static_cast<std::ptrdiff_t>(at));
            break;
          }
          case 3: { // a piece in at any place
            const std::size_t at = below(w.size() + 1);
            const int* p = piece();
            borrowed.insert(std::as_const(borrowed).begin() + at, p);
            w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), p);
            break;
          }
          default: { // a stretch kept, then pieces behind it
            const std::size_t from = below(w.size() + 1);
            const std::size_t to = from + below(w.size() - from + 1);
            borrowed.keepOnly(from, to);
            std::vector<const int*> kept(w.begin() + static_cast<std::ptrdiff_t>(from),
                                         w.begin() + static_cast<std::ptrdiff_t>(to));
            const std::vector<const int*> more{piece(), piece()};
            borrowed.insert(std::as_const(borrowed).end(), more.begin(), more.end());
            kept.insert(kept.end(), more.begin(), more.end());
            w = std::move(kept);
            break;
          }
          }
        }
        ASSERT_TRUE(borrowed == w);
      };
      twoEnded::lending<const int*> lent(l);
      EXPECT_TRUE(l.empty());
      {
        list borrowed = lent.borrower();
        std::vector<const int*> w = v;
        edit(borrowed, w);
        twoEnded::lending<const int*> lentOn(borrowed);
        {
          list borrowedAgain = lentOn.borrower();
          std::vector<const int*> again = w;
          edit(borrowedAgain, again);
        }
        borrowed = lentOn.giveBack();
        ASSERT_TRUE(borrowed == w);
        if (random() % 2 == 0) edit(borrowed, w); // on with the first borrower
      }
      l = lent.giveBack();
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

TEST(twoEndedListTest, aBorrowerThatWouldJournalMoreThanTheArrayHoldsCopiesItOut) {
  // Short writes are journalled while the journal holds fewer pieces than the array has places;
  // past that the borrower goes on in an array of its own, and the lent list comes back whole.
  static const int pieces[2] = {};
  list l;
  for (int k = 0; k < 200; ++k) l.push_back(&pieces[0]);
  const std::vector<const int*> before(l.begin(), l.end());
  twoEnded::lending<const int*> lent(l);
  list borrowed = lent.borrower();
  std::size_t writes = 0;
  // Each erasure moves the ten pieces behind it, which are journalled.
  for (; writes < 150 && lent.isReadBy(borrowed); ++writes)
    borrowed.erase(std::as_const(borrowed).end() - 11);
  EXPECT_FALSE(lent.isReadBy(borrowed));
  EXPECT_GT(writes, 1u);
  borrowed = list();
  l = lent.giveBack();
  EXPECT_TRUE(l == before);
}

TEST(twoEndedListTest, aBorrowerReadThroughItsWritableEndsReadsItsOwnPieces) {
  // A range-for over a borrower that is not const takes begin() and then end(), each as before a
  // write to the whole list: the two must point into one array even where the journal has room
  // for the whole list once but not twice. The lent list comes back whole.
  static const int pieces[2] = {};
  for (const std::size_t size : {1u, 10u, 33u, 40u, 64u, 100u}) {
    list l;
    for (std::size_t k = 0; k < size; ++k) l.push_back(&pieces[k % 2]);
    const std::vector<const int*> before(l.begin(), l.end());
    twoEnded::lending<const int*> lent(l);
    list borrowed = lent.borrower();
    std::vector<const int*> read;
    for (const int* piece : borrowed) read.push_back(piece);
    EXPECT_EQ(read, before) << size;
    borrowed.front() = nullptr;
    borrowed = list();
    l = lent.giveBack();
    EXPECT_TRUE(l == before) << size;
  }
}

} // namespace
} // namespace cvx::compiler
