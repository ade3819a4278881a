// The constraint state of an item: isles found and merged by shared variables, the touched isle
// in front, a conflict absorbing the state, and resolution of every isle with its one report.
#include "cvxc/TypeAnalysis/typeConstraintState.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace tcst = typeConstraintState;
namespace tc = typeConstraint;
namespace vs = eTypeMetaVariableInfoSet;

class constraintStateTest : public solverTest {};

TEST_F(constraintStateTest, islesAreMergedByTheirVariables) {
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  const eTypeExpression* c = meta(u"C");
  tcst::state s;
  // Ground types that fit add nothing.
  s = tcst::addSubtype_cursor(w().fx.at(1), t(u"integer"), t(u"real"), s);
  EXPECT_TRUE(s.isles().empty());
  s = tcst::addSubtype_cursor(w().fx.at(2), a, t(u"real"), s);
  s = tcst::addSubtype_cursor(w().fx.at(3), b, t(u"real"), s);
  s = tcst::addSubtype_cursor(w().fx.at(4), c, t(u"real"), s);
  ASSERT_EQ(s.isles().size(), 3u);
  EXPECT_EQ(s.isles()[0].variables, (eTypeMetaVariableInfoSet::set{info(c)}));
  // A relation between A and B merges their isles in front; C's isle stays behind.
  s = tcst::addSubtype_cursor(w().fx.at(5), a, b, s);
  ASSERT_EQ(s.isles().size(), 2u);
  EXPECT_EQ(s.isles()[0].variables, (eTypeMetaVariableInfoSet::set{info(b), info(a)}));
  EXPECT_EQ(s.isles()[1].variables, (eTypeMetaVariableInfoSet::set{info(c)}));
  // A conflict absorbs the state and every later constraint.
  s = tcst::addSubtype_cursor(w().fx.at(6), t(u"string"), t(u"integer"), s);
  ASSERT_EQ(s.isles().size(), 1u);
  ASSERT_TRUE(s.isles()[0].isConflict());
  s = tcst::addSubtype_cursor(w().fx.at(7), meta(u"D"), t(u"real"), s);
  ASSERT_EQ(s.isles().size(), 1u);
  EXPECT_EQ(s.isles()[0].conflict->position.start >> 12, 6u);
  tcst::resolveState(s);
  EXPECT_EQ(
      diagnostics(),
      (std::vector<std::string>{
          "c504 @6 The expression has type '::string', which is incompatible with the type '::integer'"}));
}

TEST_F(constraintStateTest, anIsleIsFoundThroughABindingMadeWhileItRested) {
  // A and B rest in isles of their own; then A is bound to B outside the state (as the typing
  // rules' own unifications do), so a constraint on B touches A's isle too. A small state passes
  // over its isles; one with more resting isles (the padding) finds a newly put isle by passing
  // over it, and one that later constraints passed over often (the isles added after) through
  // its index.
  struct row {
    std::size_t padding; // isles before
    std::size_t later;   // isles after, each a look-up that passes over the others
  };
  for (const row r : {row{0, 0}, row{12, 0}, row{12, 10}}) {
    const std::size_t padding = r.padding + r.later;
    SCOPED_TRACE(std::to_string(r.padding) + " before, " + std::to_string(r.later) + " after");
    const auto pad = [&](tcst::state s, std::size_t count) {
      for (std::size_t k = 0; k < count; ++k)
        s = tcst::addSubtype_cursor(w().fx.at(9), meta(u"P"), t(u"real"), s);
      return s;
    };
    const auto padded = [&] { return pad(tcst::state{}, r.padding); };
    const eTypeExpression* a = meta(u"A");
    const eTypeExpression* b = meta(u"B");
    const eTypeExpression* c = meta(u"C");
    tcst::state s = padded();
    s = tcst::addSubtype_cursor(w().fx.at(1), a, t(u"real"), s);
    s = tcst::addSubtype_cursor(w().fx.at(2), c, t(u"real"), s);
    s = tcst::addSubtype_cursor(w().fx.at(3), b, t(u"real"), s);
    s = pad(std::move(s), r.later);
    ASSERT_EQ(s.isles().size(), padding + 3);
    ASSERT_TRUE(typeUnification::tryUnify(a, b));
    s = tcst::addSubtype_cursor(w().fx.at(4), b, t(u"integer"), s);
    ASSERT_EQ(s.isles().size(), padding + 2);
    EXPECT_EQ(s.isles()[0].variables, (eTypeMetaVariableInfoSet::set{info(b)}));
    EXPECT_EQ(s.isles()[r.later + 1].variables, (eTypeMetaVariableInfoSet::set{info(c)}));
    // Undone, the binding leaves A to itself: a constraint on A finds A's isle alone.
    tcst::state t2 = padded();
    t2 = tcst::addSubtype_cursor(w().fx.at(1), meta(u"D"), t(u"real"), t2);
    const eTypeExpression* e = meta(u"E");
    const eTypeExpression* f = meta(u"F");
    t2 = tcst::addSubtype_cursor(w().fx.at(2), e, t(u"real"), t2);
    t2 = tcst::addSubtype_cursor(w().fx.at(3), f, t(u"real"), t2);
    t2 = pad(std::move(t2), r.later);
    {
      eUndoSource trial;
      ASSERT_TRUE(typeUnification::tryUnify(trial, e, f).has_value());
      t2 = tcst::addSubtype_cursor(w().fx.at(4), meta(u"G"), t(u"real"), t2);
      trial.sendAction();
    }
    t2 = tcst::addSubtype_cursor(w().fx.at(5), e, t(u"integer"), t2);
    ASSERT_EQ(t2.isles().size(), padding + 4);
    EXPECT_EQ(t2.isles()[0].variables, (eTypeMetaVariableInfoSet::set{info(e)}));
  }
}

TEST_F(constraintStateTest, anIsleIsFoundThroughAVariableMadeAfterItRested) {
  // A constraint whose variables were all made after an isle was put back passes that isle over
  // unread, unless a variable of the isle was bound since: then its chain may end at a newer
  // variable. Rows: which of the two is bound to the other, and whether a look-up of fresh
  // variables came between (the isle still rests unindexed).
  struct row {
    bool olderBound; // the isle's variable bound to the new one, else the other way round
    bool freshLookUp;
  };
  for (const row r : {row{true, false}, row{true, true}, row{false, false}, row{false, true}}) {
    SCOPED_TRACE(std::string(r.olderBound ? "older" : "newer") + " bound" +
                 (r.freshLookUp ? ", fresh look-up" : ""));
    tcst::state s;
    for (std::size_t k = 0; k < 12; ++k) s = tcst::addSubtype_cursor(w().fx.at(9), meta(u"P"), t(u"real"), s);
    const eTypeExpression* a = meta(u"A");
    s = tcst::addSubtype_cursor(w().fx.at(1), a, t(u"real"), s);
    if (r.freshLookUp) s = tcst::addSubtype_cursor(w().fx.at(2), meta(u"F"), t(u"real"), s);
    const std::size_t resting = s.isles().size();
    const eTypeExpression* n = meta(u"N");
    ASSERT_TRUE(r.olderBound ? typeUnification::tryUnify(a, n) : typeUnification::tryUnify(n, a));
    ASSERT_EQ(vs::_effective_var(info(r.olderBound ? a : n)), info(r.olderBound ? n : a));
    s = tcst::addSubtype_cursor(w().fx.at(3), n, t(u"integer"), s);
    // The isle of A was taken and merged: one isle fewer than before the constraint plus its own.
    EXPECT_EQ(s.isles().size(), resting);
  }
}

TEST_F(constraintStateTest, anIsleTakenOutAtEveryStepIsFoundAcrossCompactions) {
  // Twelve resting isles put the state past its small size; then a chain of constraints takes
  // the same isle out and puts it back again and again. The holes it leaves compact the slots
  // many times, each time right after the isle was put back and before any look-up indexed it.
  tcst::state s;
  for (std::size_t k = 0; k < 12; ++k) s = tcst::addSubtype_cursor(w().fx.at(9), meta(u"P"), t(u"real"), s);
  const eTypeExpression* x = meta(u"X");
  s = tcst::addSubtype_cursor(w().fx.at(1), x, t(u"real"), s);
  for (std::size_t k = 0; k < 200; ++k) {
    const eTypeExpression* y = meta(u"Y");
    s = tcst::addSubtype_cursor(w().fx.at(2), x, y, s);
    ASSERT_EQ(s.isles().size(), 13u) << "step " << k;
    EXPECT_EQ(s.isles()[0].variables.size(), k + 2);
  }
}

TEST_F(constraintStateTest, aStateMadeAfterALargerOneEndedHoldsOnlyItsOwnIsles) {
  // Finished states hand their room on to the next ones; none of their isles may come along,
  // whether the state ended small, indexed, or as a conflict.
  for (const std::size_t earlier : {std::size_t{3}, std::size_t{12}, std::size_t{0}}) {
    SCOPED_TRACE(std::to_string(earlier) + " isles before");
    {
      tcst::state finished;
      for (std::size_t k = 0; k < earlier; ++k)
        finished = tcst::addSubtype_cursor(w().fx.at(9), meta(u"P"), t(u"real"), finished);
      if (earlier == 0)
        finished = tcst::addSubtype_cursor(w().fx.at(9), t(u"string"), t(u"integer"), finished);
    }
    const eTypeExpression* a = meta(u"A");
    tcst::state s;
    s = tcst::addSubtype_cursor(w().fx.at(1), a, t(u"real"), s);
    ASSERT_EQ(s.isles().size(), 1u);
    EXPECT_FALSE(s.isles()[0].isConflict());
    EXPECT_EQ(s.isles()[0].variables, (eTypeMetaVariableInfoSet::set{info(a)}));
  }
}

TEST_F(constraintStateTest, aFormulaInAFormulaPlaceAddsNothingAndCountsItsWork) {
  // A call used as a goal: no type in a place of no type. The work is that of an isle taken with
  // no variable in it and one unification, as for any other constraint that binds nothing.
  const eTypeExpression* formula = mkTypeExpression::notypeexpression();
  tcst::state s;
  s = tcst::addSubtype_cursor(w().fx.at(1), meta(u"A"), t(u"real"), s);
  tc::resetReductionWork();
  s = tcst::addLiteralSubtype_cursor(w().fx.at(2), formula, formula, s);
  EXPECT_EQ(tc::reductionWork(), tc::settledPieceWork + tc::pieceWork);
  ASSERT_EQ(s.isles().size(), 1u);
  EXPECT_FALSE(s.isles()[0].isConflict());
  // A value where a formula is expected, and the other way round, are conflicts still.
  for (const auto& [sub, super] : {std::pair{t(u"integer"), formula}, std::pair{formula, t(u"integer")}}) {
    tcst::state one = tcst::addLiteralSubtype_cursor(w().fx.at(3), sub, super, tcst::state{});
    ASSERT_EQ(one.isles().size(), 1u);
    EXPECT_TRUE(one.isles()[0].isConflict());
  }
  // A failed state stays that conflict.
  s = tcst::addSubtype_cursor(w().fx.at(4), t(u"string"), t(u"integer"), s);
  s = tcst::addLiteralSubtype_cursor(w().fx.at(5), formula, formula, s);
  ASSERT_EQ(s.isles().size(), 1u);
  ASSERT_TRUE(s.isles()[0].isConflict());
  EXPECT_EQ(s.isles()[0].conflict->position.start >> 12, 4u);
  tc::resetReductionWork();
}

TEST_F(constraintStateTest, resolvingGivesEveryVariableItsType) {
  const eTypeExpression* v = meta(u"V");
  const eTypeExpression* u = meta(u"U");
  tcst::state s;
  s = tcst::addLiteralSubtype_cursor(w().fx.at(1), t(u"$integerUnsignedLiteral"), v, s);
  s = tcst::addLiteralSubtype_cursor(w().fx.at(2), t(u"$symbolStringLiteral"), u, s);
  s = tcst::_mustUnify(w().fx.at(3), meta(u"W"), v, s);
  tcst::resolveState(s);
  EXPECT_TRUE(diagnostics().empty());
  EXPECT_EQ(text(binding(v)), "$integerUnsignedLiteral");
  EXPECT_EQ(text(binding(u)), "string");
  // The empty state resolves to nothing.
  tcst::resolveState({});
  EXPECT_TRUE(diagnostics().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
