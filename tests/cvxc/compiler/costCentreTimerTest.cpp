// The cost-centre timer: calls are counted per name, the net time of a centre leaves out the
// centres started and stopped inside it, and a stop naming another centre than the open one is
// noted.
#include "cvxc/compiler/costCentreTimer.h"

#include <gtest/gtest.h>
#include <thread>

namespace cvx::compiler {
namespace {

TEST(CostCentreTimer, NetTimeLeavesOutNestedCentres) {
  costCentreTimer timer;
  timer.start(u"file");
  for (int i = 0; i < 2; ++i) {
    timer.start(u"phase");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    timer.stop(u"phase");
  }
  timer.stop(u"file");
  ASSERT_EQ(timer.centres().size(), 2u);
  const auto& file = timer.centres()[0];
  const auto& phase = timer.centres()[1];
  EXPECT_EQ(file.name, u"file");
  EXPECT_EQ(file.calls, 1u);
  EXPECT_EQ(phase.calls, 2u);
  EXPECT_GE(phase.total, 0.004);
  EXPECT_DOUBLE_EQ(phase.netto(), phase.total);
  EXPECT_DOUBLE_EQ(file.nested, phase.total);
  EXPECT_LT(file.netto(), file.total);
  EXPECT_DOUBLE_EQ(phase.average(), phase.total / 2);
  EXPECT_TRUE(timer.mismatches().empty());
}

TEST(CostCentreTimer, AStopOfAnotherCentreIsNotedAndTheTableClearsTheStatistics) {
  costCentreTimer timer;
  timer.start(u"outer");
  timer.start(u"inner");
  timer.stop(u"outer"); // stops inner, which is open
  timer.stop(u"outer");
  timer.stop(u"nothing open");
  ASSERT_EQ(timer.mismatches().size(), 2u);
  EXPECT_EQ(timer.mismatches()[0], (std::pair<std::u16string, std::u16string>{u"outer", u"inner"}));
  EXPECT_EQ(timer.mismatches()[1].first, u"nothing open");

  struct capture : platform::textOutput {
    std::u16string text;
    void write(std::u16string_view t) override { text += t; }
  } out;
  timer.printTable(out);
  EXPECT_EQ(out.text.rfind(u"\n| Predicate | Calls | AvgNet | Netto | Average | Total |\n+----", 0), 0u);
  EXPECT_NE(out.text.find(u"| outer             |     1 |"), std::u16string::npos);
  EXPECT_NE(out.text.find(u"outer                     : inner\n"), std::u16string::npos);
  EXPECT_TRUE(timer.centres().empty());
  EXPECT_TRUE(timer.mismatches().empty());
}

} // namespace
} // namespace cvx::compiler
