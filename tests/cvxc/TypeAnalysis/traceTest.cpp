// The trace of the constraint solver in the diagnostic log: exact lines for states, isles,
// bounds, relations, candidates and failed isles; nothing while tracing or the log is off; and
// tracing changes no print number that a message would show.
#include "cvxc/Support/log/log.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace tr = traceTypeConstraint;
namespace tc = typeConstraint;
namespace tci = typeConstraintIsle;
using M = eTypeMetaVariableInfo::literalSubtype;

class capturedText final : public platform::textOutput {
public:
  explicit capturedText(std::string& into) : into_(into) {}
  void write(std::u16string_view text) override {
    for (char16_t c : text) into_ += c < 0x80 ? static_cast<char>(c) : '?';
  }

private:
  std::string& into_;
};

class traceTest : public typeAnalysisTest {
protected:
  void SetUp() override {
    typeAnalysisTest::SetUp();
    log::resetForTesting();
    tc::clear();
  }
  void TearDown() override {
    tr::trace(false);
    log::off();
    log::resetForTesting();
    tc::clear();
    typeAnalysisTest::TearDown();
  }
  std::string logged;
};

TEST_F(traceTest, statesIslesBoundsAndRelations) {
  log::on(std::make_unique<capturedText>(logged));
  tr::trace(true);
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  tci::isle i = tci::isle::working({}, {info(b), info(a)}, {});
  i = tc::_reduceIsle_subType(M::literal, w().fx.at(1), t(u"integer"), a, i);
  i = tc::_reduceIsle_subType(M::normal, w().fx.at(2), b, t(u"real"), i);
  i = tc::_reduceIsle_subType(M::normal, w().fx.at(3), a, b, i);
  tr::traceState(u"Resolve state", {i, tci::isle::working({}, {}, {})});
  const std::string aName = "A$" + std::to_string(info(a)->number());
  const std::string bName = "B$" + std::to_string(info(b)->number());
  EXPECT_EQ(logged, "Resolve state\nstate\n"
                    "    isle\n"
                    "        " +
                        aName +
                        "\n"
                        "            ::integer <l _\n"
                        "            _ < ::real\n"
                        "        ... _ < " +
                        bName +
                        "\n"
                        "        " +
                        bName +
                        "\n"
                        "            ::integer <l _\n"
                        "            _ < ::real\n"
                        "        ... " +
                        aName +
                        " < _\n"
                        "    end isle\n"
                        "    empty\n"
                        "end state\n");
  logged.clear();
  tr::traceFailedIsle(tci::isle::failed(typeConstraintSupport::_mk_typeMismatchCD(w().fx.at(1), a, b)));
  EXPECT_EQ(logged, "    failed Isle\n    conflict\n    end failed Isle\n");
  logged.clear();
  tr::traceBoundsVar(info(a));
  tr::traceBounds(info(a), t(u"integer"));
  EXPECT_EQ(logged, aName + "#\n" + aName + " <<-- ::integer\n");
}

TEST_F(traceTest, nothingWhileTracingOrTheLogIsOffAndNoPrintNumbers) {
  const eTypeExpression* a = meta(u"A");
  log::on(std::make_unique<capturedText>(logged));
  tr::traceBoundsVar(info(a));
  EXPECT_EQ(logged, "");
  log::off();
  tr::trace(true);
  tr::traceBoundsVar(info(a));
  EXPECT_EQ(logged, "");
  log::on(std::make_unique<capturedText>(logged));
  tr::traceBoundsVar(info(a));
  EXPECT_NE(logged, "");
  EXPECT_EQ(info(a)->_tryGetPrintNumber(), 0u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
