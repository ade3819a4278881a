// Syntax-tree tools: cursors of nodes without their own position, spans of argument lists,
// texts of scope expressions and types for messages, and the scope-declaration test.
#include "cvxc/yTree/yTools.h"

#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

using basicTypes::predicateMode;
using runtime::packCursor;

// Checks the syntax-tree tools against small trees whose every position is chosen by the test.
// Nodes come from the treeMaker's builder, go into a yTools function, and the result is compared
// as a packed position, as "line,column" text or as message text. A node of width w at column c
// ends at column c + w - 1, and the expected ends below follow from that. Nodes live in the
// treeMaker's memory, so they are valid until the test ends.
class Tools : public ::testing::Test {
protected:
  treeMaker t;
  // Refers to the builder inside t, so t has to be declared, and thereby constructed, before it.
  yTreeBuilder& b = t.b();

  // The parameter name gets a cursor just as wide as its text, while the type and the attributes
  // keep their own, so a test can place the three parts independently.
  const yFormalArgument* named(const yTypeExpression* type, unsigned line, unsigned column,
                               std::u16string_view text, yList<yTerm> attributes = {}) {
    return b.mk_FormalArgument(
        type, attributes, b.mk_ParameterName(t.at(line, column, static_cast<unsigned>(text.size())), text));
  }
  const yPredicateProperty* property(const yModeWithCursor* mode, yList<yFlowPatternItem> flows,
                                     const yCallingConvention* convention, const yTerm* link) {
    return b.mk_PredicateProperty(mode, flows, convention, link);
  }
};

TEST_F(Tools, AbsentNodesHaveThePredefinedCursor) {
  EXPECT_TRUE(basicTypes::isPredefinedCursor(yTools::_getCursor_yTerm(b.mk_DummyTerm())));
  EXPECT_TRUE(basicTypes::isPredefinedCursor(yTools::_getCursor_yTypeExpression(b.mk_NoneTypeExpression())));
  EXPECT_TRUE(
      basicTypes::isPredefinedCursor(yTools::_getCursor_ySectionQualifier(b.mk_DummySectionQualifier())));
}

TEST_F(Tools, BorrowedCursors) {
  EXPECT_EQ(position(yTools::_getCursor_yTerm(t.var(2, 7, u"X"))), "2,7");
  EXPECT_EQ(position(yTools::_getCursor_yTerm(t.str(2, 9, u"s"))), "2,9");
  EXPECT_EQ(position(yTools::_getCursor_yTerm(b.mk_TypeExpressionTerm(t.type(2, 12, u"integer")))), "2,12");
  // The qualified name is made without a cursor; its position is that of the scope at column 1,
  // not of the type name at column 4.
  auto qualified = b.mk_QualifiedTypeName(t.scope(3, 1, u"s"), b.mk_SimpleTypeName(t.name(3, 4, u"t")));
  EXPECT_EQ(position(yTools::_getCursor_yTypeName(qualified)), "3,1");
  // The directive is built from the file name alone, so the string literal's cursor stands in for
  // it.
  EXPECT_EQ(
      position(yTools::_getCursor_yCompilerDirective(b.mk_IncludeCompilerDirective(t.str(4, 10, u"f")))),
      "4,10");
  // The head's name gives the clause its position, 5,3; the end clause at 5,6 plays no part.
  auto clause = b.mk_Clause(b.mk_ClauseHeadWithoutArguments(t.name(5, 3, u"run")), t.none(), t.none(),
                            b.mk_UnknownEndClause(t.at(5, 6)));
  EXPECT_EQ(position(yTools::_getCursor_yClause(clause)), "5,3");
  EXPECT_FALSE(yTools::isGuardDeclaration(clause));
  // Of the three positions available, the opening scope kind at 6,2 is taken, ahead of the name at
  // 6,8 and the closing kind at 7,5.
  auto unit = b.mk_ScopeUnit(b.mk_ClassScopeKind(t.at(6, 2), false), t.scope(6, 8, u"c"),
                             b.mk_DummyOptionalScopeExpr(), {}, b.mk_ClassScopeKind(t.at(7, 5), false),
                             b.mk_DummyOptionalScopeExpr(), {});
  EXPECT_EQ(position(yTools::_getCursor_yUnit(unit)), "6,2");
}

TEST_F(Tools, EmptyArgumentListSpansTheColumnsAfterTheName) {
  basicTypes::cursor c0 = t.at(4, 3, 5); // ends at column 7
  // With no arguments the span is derived from the end of the given cursor: end + 1 and end + 2,
  // so 7 gives columns 8 and 9.
  auto span = yTools::_getMaxCursor_formalArgumentList(c0, {});
  EXPECT_EQ(span.start, packCursor(4, 8));
  EXPECT_EQ(span.end, packCursor(4, 9));
  // The additions are made on packed values: column 4095 runs into the next line.
  basicTypes::cursor atEdge{t.source(), packCursor(4, 4090), packCursor(4, 4095)};
  span = yTools::_getMaxCursor_formalArgumentList(atEdge, {});
  EXPECT_EQ(span.start, packCursor(5, 0));
  EXPECT_EQ(span.end, packCursor(5, 1));
}

TEST_F(Tools, ArgumentSpans) {
  auto attribute = t.named(1, 30, u"inline");
  // Attributes that end after the parameter name extend the span.
  auto withAttributes = named(t.type(1, 5, u"integer"), 1, 13, u"X", t.list({attribute}));
  // The name X ends at column 13, but "inline" covers columns 30 to 35, so the argument ends at
  // 35.
  EXPECT_EQ(yTools::_getMaxCursor_formalArgument(withAttributes).end, packCursor(1, 35));
  auto plain = named(t.type(1, 40, u"string"), 1, 47, u"Name");
  // The start is that of the first argument's type, column 5, and the end that of the last
  // argument's name, 47 + 4 - 1 = 50. The cursor passed first has no influence once the list has
  // elements.
  auto span = yTools::_getMaxCursor_formalArgumentList(t.at(1, 1), t.list({withAttributes, plain}));
  EXPECT_EQ(span.start, packCursor(1, 5));
  EXPECT_EQ(span.end, packCursor(1, 50));
  // A return value moves the end further: plain alone ends at 50, the name R at 60.
  auto returned = b.mk_ReturnValue(named(t.type(1, 55, u"real"), 1, 60, u"R"));
  EXPECT_EQ(yTools::_getMaxCursor_formalArgumentListAndReturnValue(t.at(1, 1), t.list({plain}), returned).end,
            packCursor(1, 60));
}

TEST_F(Tools, PredicatePropertyEnds) {
  auto mode = b.mk_ModeWithCursor(t.at(1, 40, 9), predicateMode::pm_procedure); // ends 48
  auto flows = t.list({b.mk_FlowPatternItem(t.at(1, 10, 5), {})});              // ends 14
  auto convention =
      b.mk_CallingConvention(t.at(1, 20, 7), runtime::InsertSymbol(u"stdcall"), u"stdcall"); // 26
  // With flow patterns the mode is ignored, even when it ends later.
  EXPECT_EQ(yTools::_tryGetEndCursor_predicateProperty(
                property(mode, flows, b.mk_DefaultCallingConvention(), t.none())),
            packCursor(1, 14));
  // A calling convention after the flow patterns moves the end from 14 to 26, still short of the
  // mode's 48.
  EXPECT_EQ(yTools::_tryGetEndCursor_predicateProperty(property(mode, flows, convention, t.none())),
            packCursor(1, 26));
  // Without flow patterns the mode counts again, and its end at 48 is the result rather than the
  // convention's 26.
  EXPECT_EQ(yTools::_tryGetEndCursor_predicateProperty(property(mode, {}, convention, t.none())),
            packCursor(1, 48));
  // The link term has a cursor of its own but gives no end, so a property with nothing else
  // explicit yields an empty result.
  EXPECT_FALSE(yTools::_tryGetEndCursor_predicateProperty(
      property(b.mk_DefaultMode(), {}, b.mk_DefaultCallingConvention(), t.str(1, 60, u"link"))));
}

TEST_F(Tools, MessageTexts) {
  auto scope = b.mk_ScopeExprApplication(
      b.mk_ScopeExpr2(t.name(1, 5, u"c"), t.list({t.name(1, 1, u"a"), t.name(1, 3, u"b")})),
      t.list({t.type(1, 7, u"integer"), b.mk_TypeVariableExpression(t.name(1, 15, u"T"))}));
  // Namespace names are joined by backslashes in front of the scope's own name, and type arguments
  // follow in braces with a bare comma, unlike the comma and space used for the arguments of a
  // type application below.
  EXPECT_EQ(narrow(yTools::_yScopeExpr2Message(scope)), "a\\b\\c{integer,T}");
  auto arrow = b.mk_ArrowTypeExpression(
      t.at(2, 1),
      t.list({named(t.type(2, 2, u"integer"), 2, 10, u"X"), t.argument(t.type(2, 13, u"string"))}),
      b.mk_ReturnValue(named(t.type(2, 25, u"integer"), 2, 33, u"R")),
      property(b.mk_ModeWithCursor(t.at(2, 35), predicateMode::pm_procedure), {},
               b.mk_DefaultCallingConvention(), t.none()));
  // An argument without a parameter name shows just its type, and the mode comes after the return
  // value.
  EXPECT_EQ(narrow(yTools::_yTypeExpression2Message(arrow)), "(integer X, string -> integer R procedure)");
  auto application = b.mk_TypeApplicationExpression(
      t.at(3, 1), t.type(3, 1, u"map"),
      t.list({t.argument(t.type(3, 5, u"a")), t.argument(t.type(3, 7, u"b"))}));
  EXPECT_EQ(narrow(yTools::_yTypeExpression2Message(application)), "map{a, b}");
  auto qualified = b.mk_TypeNameExpression(
      b.mk_QualifiedTypeName(t.scope(4, 1, u"s"), b.mk_SimpleTypeName(t.name(4, 4, u"t"))));
  EXPECT_EQ(narrow(yTools::_yTypeExpression2Message(qualified)), "s::t");
  EXPECT_EQ(narrow(yTools::_yTypeVariable2Message(t.name(5, 1, u"T"), true)), "@T");
  auto full = property(b.mk_ModeWithCursor(t.at(6, 1), predicateMode::pm_determ), {},
                       b.mk_CallingConvention(t.at(6, 9), runtime::InsertSymbol(u"stdcall"), u"StdCall"),
                       t.str(6, 20, u"ext"));
  // Each part is preceded by a space, so the text can be appended directly to a type. The
  // convention appears as written, "StdCall", not as its symbol "stdcall", and the link appears
  // without quotes.
  EXPECT_EQ(narrow(yTools::_yPredicateProperty2Message(full)), " determ StdCall ext");
  // The node is a monitor class in both calls; the last argument decides whether the message
  // mentions that.
  EXPECT_EQ(narrow(yTools::_yScopeKind2Message(b.mk_ClassScopeKind(t.at(7, 1), true), true)),
            "monitor class");
  EXPECT_EQ(narrow(yTools::_yScopeKind2Message(b.mk_ClassScopeKind(t.at(7, 1), true), false)), "class");
}

TEST_F(Tools, MaybeHasScopeDeclaration) {
  // The same kind node serves as opening and closing kind, which is enough because the test
  // depends on the kind alone.
  auto scopeUnit = [&](const yScopeKind* kind) {
    return b.mk_ScopeUnit(kind, t.scope(1, 10, u"s"), b.mk_DummyOptionalScopeExpr(), {}, kind,
                          b.mk_DummyOptionalScopeExpr(), {});
  };
  auto implement = scopeUnit(b.mk_ImplementScopeKind(t.at(1, 1)));
  auto goal = b.mk_GoalUnit(t.at(2, 1), t.named(2, 6, u"run"), b.mk_UnknownEndClause(t.at(2, 9)));
  auto include = b.mk_DirectiveUnit(t.at(3, 1), b.mk_IncludeCompilerDirective(t.str(3, 10, u"a.cvx")));
  auto options = b.mk_DirectiveUnit(t.at(3, 1), b.mk_OptionsCompilerDirective(t.str(3, 10, u"/w")));
  auto iface = scopeUnit(b.mk_InterfaceScopeKind(t.at(4, 1), false));
  // The interface sits in the second unit list while the first is empty, so the search has to look
  // into both branches of a conditional unit.
  auto hidden = b.mk_ConditionalUnit(t.at(5, 1), b.mk_ifFormulaConditionalUnitExpression(t.named(5, 5, u"x")),
                                     {}, t.list({iface}));
  // An implementation, a goal and an options directive declare no scope. An include in the next
  // check does count, since the included text may declare one; hence "maybe".
  EXPECT_FALSE(yTools::maybeHasScopeDeclaration_yUnitList(t.list({implement, goal, options})));
  EXPECT_TRUE(yTools::maybeHasScopeDeclaration_yUnitList(t.list({implement, include})));
  EXPECT_TRUE(yTools::maybeHasScopeDeclaration_yUnitList(t.list({goal, hidden})));
  EXPECT_TRUE(
      yTools::maybeHasScopeDeclaration_yUnitList(t.list({scopeUnit(b.mk_ClassScopeKind(t.at(6, 1), true))})));
}

} // namespace
} // namespace cvx::compiler::yTree::testing
