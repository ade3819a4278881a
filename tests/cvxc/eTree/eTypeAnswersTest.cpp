// Remembered answers of the type queries: kept only while a freeze lives, by the address asked,
// and forgotten when the freeze ends or a region is released (its addresses come back as others).
#include "cvxc/eTree/eTools/eTypeAnswers.h"

#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "eTreeTestSupport.h"

#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class typeAnswersTest : public entityTest {
protected:
  // Asks the memo about `key`; the answer says how many computations there were so far.
  int ask(const void* key) {
    return answers_(key, [&] { return ++computed_; });
  }
  int computed() const { return computed_; }

private:
  typeAnswers::memo<int> answers_;
  int computed_ = 0;
};

TEST_F(typeAnswersTest, nothingIsRememberedWhileTypesMayChange) {
  int type = 0;
  EXPECT_EQ(ask(&type), 1);
  EXPECT_EQ(ask(&type), 2);
}

TEST_F(typeAnswersTest, aFreezeRemembersEachAddressItsOwnAnswer) {
  long long types[2] = {}; // neighbouring slots
  typeAnswers::freeze settled;
  EXPECT_EQ(ask(&types[0]), 1);
  EXPECT_EQ(ask(&types[1]), 2);
  EXPECT_EQ(ask(&types[0]), 1);
  EXPECT_EQ(ask(&types[1]), 2);
  EXPECT_EQ(computed(), 2);
}

TEST_F(typeAnswersTest, answersEndWithTheirFreeze) {
  int type = 0;
  {
    typeAnswers::freeze settled;
    EXPECT_EQ(ask(&type), 1);
  }
  EXPECT_EQ(ask(&type), 2);
  typeAnswers::freeze again;
  EXPECT_EQ(ask(&type), 3);
  EXPECT_EQ(ask(&type), 3);
}

TEST_F(typeAnswersTest, anInnerFreezeLeavesTheOuterOneRememberingAfresh) {
  int type = 0;
  typeAnswers::freeze outer;
  EXPECT_EQ(ask(&type), 1);
  { typeAnswers::freeze inner; }
  EXPECT_EQ(ask(&type), 2);
  EXPECT_EQ(ask(&type), 2);
}

TEST_F(typeAnswersTest, releasingARegionForgetsEveryAnswer) {
  typeAnswers::freeze settled;
  const void* address = nullptr;
  {
    regionGuard guard(fileRegion());
    address = eBaseInfo::_new(at(1, 1));
  }
  EXPECT_EQ(ask(address), 1);
  endSourceFile(); // the same address may now be given to something else
  EXPECT_EQ(ask(address), 2);
  EXPECT_EQ(ask(address), 2);
}

TEST_F(typeAnswersTest, addressesSharingASlotDisplaceEachOther) {
  // 256 slots by address / 8: these two share one.
  std::vector<long long> block(257);
  const void* first = &block[0];
  const void* second = &block[256];
  typeAnswers::freeze settled;
  EXPECT_EQ(ask(first), 1);
  EXPECT_EQ(ask(second), 2);
  EXPECT_EQ(ask(first), 3);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
