// The trace of the constraint solver in the diagnostic log: exact lines for states, isles,
// bounds, relations, candidates and failed isles; nothing while tracing or the log is off; and
// tracing changes no print number that a message would show. The isle texts that key the search's
// failed isles show each candidate's present type, also where the text of a type of the run is
// kept from an earlier isle.
#include "cvxc/Support/log/log.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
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

// Candidate types made in the run region, as the declared types of built-in and class predicates
// are.
class runTypeTextTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    world_ = std::make_unique<typeWorld>(runRegion());
  }
  void TearDown() override {
    world_.reset();
    entityTest::TearDown();
  }
  // The place of the run region's next object, taken by a byte.
  static char* mark() { return static_cast<char*>(runRegion().allocate(1, 1)); }
  // Empties the run region, makes the type world again and fills the region up to `place`, so that
  // the next objects are made where the ones after that mark were.
  void renewRunUpTo(char* place) {
    world_.reset();
    runRegion().release();
    world_ = std::make_unique<typeWorld>(runRegion());
    char* now = mark();
    ASSERT_LE(now, place);
    if (now < place) runRegion().allocate(static_cast<std::size_t>(place - now), 1);
  }
  const eTypeExpression* t(std::u16string_view name) { return world_->type(name); }
  const eTypeExpression* procedure(const eTypeExpression* argument, const eTypeExpression* result) {
    const regionGuard inRun(runRegion());
    return eTools::_mk_arrowType(cursor{}, mkList<eTypeExpression>({argument}), result,
                                 basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  }
  const eTypeExpression* meta() {
    const regionGuard inRun(runRegion());
    return eTools::_mk_eTypeMetaVariable(u"M");
  }
  // The candidate's part of the text of an isle of one one-of with that one candidate.
  std::string candidateText(const eTypeExpression* candidate) {
    const regionGuard inRun(runRegion());
    tci::oneof o{eNamedTermInfo::_new(cursor{}), nullptr, nullptr, mkTypeExpression::notypeexpression(), {}};
    o.candidates.push_back(mk_memberAndTypeInstance(nullptr, candidate, {}, nullptr));
    std::string text;
    for (char16_t c : tr::isleText(tci::isle::working({o}, {}, {}))) text += static_cast<char>(c);
    const std::size_t bar = text.find(" | ");
    return bar == std::string::npos ? text : text.substr(bar + 3);
  }

private:
  std::unique_ptr<typeWorld> world_;
};

TEST_F(runTypeTextTest, aKeptTextIsThePresentTextOfTheType) {
  char* start = mark();
  const eTypeExpression* fixed = procedure(t(u"integer"), t(u"real"));
  const std::string expected = "(::integer) -> ::real procedure (i)\n";
  EXPECT_EQ(candidateText(fixed), expected);
  EXPECT_EQ(candidateText(fixed), expected);

  // A type that reads a meta-variable shows its binding once it is bound.
  const eTypeExpression* variable = meta();
  const eTypeExpression* open = procedure(variable, t(u"real"));
  EXPECT_NE(candidateText(open), expected);
  eUndoSource undo;
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(variable).info->trySetType(undo, t(u"integer")));
  EXPECT_EQ(candidateText(open), expected);
  undo.sendAction();

  // A release of the run region gives the address to another type.
  renewRunUpTo(start);
  const eTypeExpression* other = procedure(t(u"real"), t(u"integer"));
  ASSERT_EQ(other, fixed);
  EXPECT_EQ(candidateText(other), "(::real) -> ::integer procedure (i)\n");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
