// Lent working vectors: a vector comes empty whatever its last borrower left in it, keeps the
// room it grew to, and a borrower inside another's lifetime gets a vector of its own.
#include "cvxc/TypeAnalysis/lentVectors.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace cvx::compiler {
namespace {

using lentVectors::lentVector;

TEST(lentVectorsTest, aVectorComesBackEmptyWithItsRoomAndNestedBorrowersDoNotShare) {
  const int* grownData = nullptr;
  {
    lentVector<int> first;
    for (int k = 0; k < 100; ++k) first->push_back(k);
    grownData = first->data();
  }
  lentVector<int> again;
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100u);
  EXPECT_EQ(again->data(), grownData);
  again->push_back(1);
  {
    lentVector<int> nested;
    EXPECT_TRUE(nested->empty());
    nested->push_back(2);
    EXPECT_NE(nested->data(), again->data());
  }
  EXPECT_EQ(*again, std::vector<int>{1});
}

TEST(lentVectorsTest, theItemsLeftInAVectorEndWhenItIsGivenBack) {
  const auto item = std::make_shared<int>(7);
  {
    lentVector<std::shared_ptr<int>> held;
    held->push_back(item);
    held->push_back(item);
    EXPECT_EQ(item.use_count(), 3);
  }
  EXPECT_EQ(item.use_count(), 1);
}

TEST(lentVectorsTest, aVectorGrownPastTheLargestKeptSizeIsNotKept) {
  {
    lentVector<char> big;
    big->resize(lentVector<char>::largest + 1);
  }
  lentVector<char> next;
  EXPECT_LE(next->capacity(), lentVector<char>::largest);
}

} // namespace
} // namespace cvx::compiler
