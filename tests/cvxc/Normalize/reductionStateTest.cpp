// The expression reducer's per-clause state: values recorded in local scopes and dropped when a
// scope is left, bind registrations, specially handled variables, and local reporting.
#include "cvxc/Normalize/expressionsReductionState.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"

#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class reductionStateTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(3);
  }
  variableInfo* variable(std::u16string_view name) {
    return as<eTerm::location>(fx.var(name)).where->info->_getVariableInfo();
  }
  // A term at the line, whose position becomes a scope's range.
  const eTerm* at(std::uint32_t line) { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(line))); }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  expressionsReductionState state;
};

TEST_F(reductionStateTest, valuesAreVisibleInTheirScopeAndTheScopesInsideIt) {
  variableInfo* x = variable(u"X");
  variableInfo* y = variable(u"Y");
  const eTerm* five = fx.integer(5);
  const eTerm* six = fx.integer(6);
  state.addUniqueVariableValue_InCurrentContext(x, five);
  const auto outer = state.enterLocalScope(at(10));
  EXPECT_EQ(state.currentcontextidentifier, 2u);
  EXPECT_EQ(state._tryGetVariableValue_InCurrentContext(x), five) << "seen from an inner scope";
  state.addUniqueVariableValue_InCurrentContext(y, six);
  EXPECT_EQ(state._tryGetVariableValue_InCurrentContext(y), six);
  state.leaveLocalScope(outer);
  EXPECT_EQ(state.currentcontextidentifier, 1u);
  EXPECT_EQ(state._tryGetVariableValue_InCurrentContext(y), nullptr) << "dropped with its scope";
  EXPECT_EQ(state._tryGetVariableValue_InCurrentContext(x), five);
  // The dropped value's variable remembers the range of the scope it was recorded in.
  ASSERT_TRUE(state.maybeReducedVariableCursor(y));
  EXPECT_EQ(*state.maybeReducedVariableCursor(y), fx.at(10));
  EXPECT_FALSE(state.maybeReducedVariableCursor(x));
  // A second value while one is visible is an internal error naming the variable.
  EXPECT_NE(caughtInternalError([&] {
              state.addUniqueVariableValue_InCurrentContext(x, six);
            }).find(u"Variable 'X'"),
            std::u16string::npos);
  // Two sibling scopes: a value of the first is not seen in the second.
  const auto first = state.enterLocalScope(at(11));
  state.addUniqueVariableValue_InCurrentContext(y, six);
  state.leaveLocalScope(first);
  EXPECT_EQ(*state.maybeReducedVariableCursor(y), fx.at(11)) << "the range of the scope left last";
  const auto second = state.enterLocalScope(at(12));
  EXPECT_EQ(state._tryGetVariableValue_InCurrentContext(y), nullptr);
  state.leaveLocalScope(second);
}

TEST_F(reductionStateTest, aBindCanBeRemovedWhenItIsTheOnlyOneAndNothingKeepsIt) {
  variableInfo* once = variable(u"Once");
  variableInfo* twice = variable(u"Twice");
  variableInfo* kept = variable(u"Kept");
  variableInfo* special = variable(u"Special");
  variableInfo* unknown = variable(u"Unknown");
  EXPECT_FALSE(state.isAnyVariableBindingInfoPresent());
  state.registerVariableBinding(once, true);
  state.registerVariableBinding(twice, true);
  state.registerVariableBinding(twice, true);
  state.registerVariableBinding(kept, true);
  state.markVariableBindingRegistrationAsUnremovable_IfAny(kept);
  state.registerVariableBinding(special, true);
  state.registerSpeciallyHandledVariable(special);
  EXPECT_TRUE(state.isAnyVariableBindingInfoPresent());
  EXPECT_TRUE(state.variableBindingCanBeRemoved(once));
  EXPECT_FALSE(state.variableBindingCanBeRemoved(twice));
  EXPECT_FALSE(state.variableBindingCanBeRemoved(kept));
  EXPECT_FALSE(state.variableBindingCanBeRemoved(special));
  EXPECT_FALSE(state.variableBindingCanBeRemoved(unknown));
  state.clearAll();
  EXPECT_FALSE(state.isAnyVariableBindingInfoPresent());
  EXPECT_FALSE(state.isSpeciallyHandledVariable(special));
}

// The binds-removing walk runs only when it can remove a bind or put in a value still recorded.
TEST_F(reductionStateTest, theSecondWalkIsNeededOnlyForABindItCanRemoveOrAValueItCanPutIn) {
  variableInfo* once = variable(u"Once");
  variableInfo* twice = variable(u"Twice");
  variableInfo* kept = variable(u"Kept");
  variableInfo* special = variable(u"Special");
  EXPECT_FALSE(state.isBindsRemovingWalkNeeded()) << "no bind";
  state.registerVariableBinding(twice, true);
  state.registerVariableBinding(twice, false);
  state.registerVariableBinding(kept, true);
  state.markVariableBindingRegistrationAsUnremovable_IfAny(kept);
  state.registerVariableBinding(special, true);
  state.registerSpeciallyHandledVariable(special);
  state.registerVariableBinding(once, false);
  EXPECT_FALSE(state.isBindsRemovingWalkNeeded()) << "binds that all stay";
  // A value recorded in a scope that was left is gone.
  const auto inner = state.enterLocalScope(at(10));
  state.addUniqueVariableValue_InCurrentContext(twice, fx.integer(5));
  state.leaveLocalScope(inner);
  EXPECT_FALSE(state.isBindsRemovingWalkNeeded()) << "value dropped with its scope";
  // A value still recorded is put in at the uses the first walk met before the bind.
  state.addUniqueVariableValue_InCurrentContext(twice, fx.integer(6));
  EXPECT_TRUE(state.isBindsRemovingWalkNeeded()) << "value of a bind that stays";
  state.clearAll();
  state.registerVariableBinding(once, true);
  EXPECT_TRUE(state.isBindsRemovingWalkNeeded()) << "bind that can go";
}

TEST_F(reductionStateTest, localReportsAreSilentWhileDiagnosticsAreOff) {
  state.diagnostics_isenabled = false;
  state.warning_local(fx.at(3), message::unreachableorexcessivecode());
  state.diagnostics_isenabled = true;
  state.warning_local(fx.at(3), message::comparisontriviallyfalse());
  EXPECT_EQ(recordedMessageTexts(), std::vector<std::string>{"c800 comparison will always fail"});
}

} // namespace
} // namespace cvx::compiler::eTree::testing
