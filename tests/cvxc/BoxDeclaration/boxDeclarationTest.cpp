// The type variables a boxed declaration records (reverse first-occurrence order, scope
// parameters left out, anonymous ones at each occurrence) and the boxing of scope-expression lists.
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"
#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace bd = typeBoxing;

// Feeds small hand-built type trees straight to _boxType and _boxScopeExpr_list and checks what
// comes back. The helpers build leaves (named or anonymous variables), wrap them as type
// expressions and combine them into arrow types; names then flattens the collected variables to
// text. _boxType returns the boxed type and reports the variables through the vector passed to it,
// so both results are checked. Variables and scope expressions are matched by name, not by node
// address.
class boxDeclarationTest : public scopeTest {
protected:
  const eTypeVariable* named(std::u16string_view name, bool scopeParameter = false) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(at(7, 1)), mkName(name), scopeParameter);
  }
  const eTypeVariable* anonymous() {
    return mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(at(7, 1)));
  }
  static const eTypeExpression* var(const eTypeVariable* v) { return mkTypeExpression::typevariable(v); }
  const eTypeExpression* arrow(std::vector<const eTypeExpression*> arguments,
                               const eTypeExpression* result = mkTypeExpression::notypeexpression()) {
    eArrowTypeInfo* info = eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure,
                                                eCallingConvention::cc_ravave);
    return mkTypeExpression::arrowtype(info,
                                       eTypeExpressionList::_fixed(mkList<eTypeExpression>(
                                           std::span<const eTypeExpression* const>(arguments))),
                                       mkEllipsisType::noellipsis(), result, mkFlowPattern::flowpattern({}));
  }
  // An anonymous variable has no text to show, so it becomes an underscore; two of them give two
  // equal entries.
  static std::vector<std::u16string> names(const std::vector<const eTypeVariable*>& variables) {
    std::vector<std::u16string> out;
    for (const eTypeVariable* v : variables)
      out.emplace_back(is<eTypeVariable::name>(v) ? std::u16string(as<eTypeVariable::name>(v).variable.text)
                                                  : u"_");
    return out;
  }
};

TEST_F(boxDeclarationTest, CollectedVariablesAreInReverseFirstOccurrenceOrder) {
  const eTypeVariable* a = named(u"A");
  const eTypeVariable* b = named(u"B");
  // A second node with the same text as b, so the first row shows that repeats are recognised by
  // name and not by pointer.
  const eTypeVariable* b2 = named(u"B");
  struct {
    const eTypeExpression* type;
    std::vector<std::u16string> collected;
  } rows[] = {
      {arrow({var(b), var(a), var(b2)}), {u"A", u"B"}},
      // the result after the arguments; a boxed type's inner variables count
      {arrow({mkTypeExpression::boxtype(var(a))}, var(b)), {u"B", u"A"}},
      // a scope parameter is left out; an anonymous variable is collected each time
      {arrow({var(named(u"P", true)), var(anonymous()), var(anonymous())}), {u"_", u"_"}},
      {integerType(), {}},
  };
  // First row traced: the arguments B, A, B occur first as B, A, which reversed gives A, B. Second
  // row: A inside the box, then B as result, reversed gives B, A.
  for (const auto& row : rows) {
    // Declared inside the loop so that no name from an earlier row can reach this row's
    // comparison.
    std::vector<const eTypeVariable*> collected;
    const eTypeExpression* boxed = bd::_boxType(row.type, true, collected);
    EXPECT_EQ(names(collected), row.collected);
    ASSERT_NE(boxed, nullptr);
  }
}

TEST_F(boxDeclarationTest, ScopeExpressionListsAreBoxedInOrder) {
  EXPECT_TRUE(bd::_boxScopeExpr_list({}).empty());
  const eScopeExpr* plain = expr(u"shop");
  const eScopeExpr* generic =
      mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"store"),
                    mkList<eTypeExpression>(std::initializer_list<const eTypeExpression*>{var(named(u"T"))}));
  // The generic expression comes first and the plain one second, so a reversed result would fail
  // both name checks.
  const std::vector<const eScopeExpr*> given{generic, plain};
  const eList<eScopeExpr> boxed =
      bd::_boxScopeExpr_list(mkList<eScopeExpr>(std::span<const eScopeExpr* const>(given)));
  std::vector<const eScopeExpr*> out(boxed.begin(), boxed.end());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->name.symbol, generic->name.symbol);
  EXPECT_EQ(out[1]->name.symbol, plain->name.symbol);
  ASSERT_EQ(out[0]->parameters.size(), 1u);
  // T was passed as a bare type variable, so a box here can only come from the call.
  EXPECT_TRUE(is<eTypeExpression::boxtype>(*out[0]->parameters.begin()));
  EXPECT_TRUE(out[1]->parameters.empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
