// Checks of single terms that the translator calls: type arguments of types in term position,
// the attribute filter and monitor entry guards.
#include "cvxc/yTree/yTreeChecker.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

using Lines = std::vector<std::string>;

// The tests build small syntax trees by hand, pass them to one static checker function each, and
// compare both what it returns and the diagnostics it records. The line and column given to a node
// are what ties a diagnostic to it, because every expected line starts with them. Expected
// diagnostics are compared as one ordered list, so a missing, extra or reordered one fails the
// test.
class TermCheck : public ::testing::Test {
protected:
  treeMaker t;
  // Bound from t, so t has to stay declared before it.
  yTreeBuilder& b = t.b();
  ChunkArena memory{64 << 10}; // the kept attributes' cells, inside the tree space

  const yTerm* apply(unsigned line, unsigned column, const yTerm* functor, yList<yTerm> arguments) {
    return b.mk_TermApplication(t.at(line, column), functor, arguments);
  }
  // Collects the node pointers themselves, so a comparison checks identity and order: an equal
  // copy of an attribute would not match.
  std::vector<const yTerm*> filter(yList<yTerm> attributes) {
    std::vector<const yTerm*> kept;
    for (const yTerm* a : yTreeChecker::_checkAttributeAll(attributes, memory)) kept.push_back(a);
    return kept;
  }
};

TEST_F(TermCheck, TypeArgumentsMustBeUnnamedTypes) {
  auto namedArg = b.mk_FormalArgument(t.type(1, 10, u"integer"), {}, b.mk_ParameterName(t.at(1, 18), u"X"));
  auto innerNamed = b.mk_FormalArgument(t.type(2, 10, u"string"), {}, b.mk_ParameterName(t.at(2, 17), u"S"));
  // Inside an unnamed application the arguments are examined too; a named one's are not.
  auto unnamedApplication =
      t.argument(b.mk_TypeApplicationExpression(t.at(2, 1), t.type(2, 1, u"list"), t.list({innerNamed})));
  // Holds the same innerNamed node as the application above. If the checker looked inside this
  // one, 2,17 would be reported twice.
  auto namedApplication = b.mk_FormalArgument(
      b.mk_TypeApplicationExpression(t.at(3, 1), t.type(3, 1, u"list"), t.list({innerNamed})), {},
      b.mk_ParameterName(t.at(3, 30), u"L"));
  yTreeChecker::checkFormalArgumentList_HasOnlyUnnamedTypeExpressions(
      t.list({t.argument(t.type(1, 1, u"integer")), namedArg, unnamedApplication, namedApplication,
              b.mk_EllipsisFormalArgument(t.at(4, 1, 3))}));
  // A named argument is reported at its name (1,18), not at its type (1,10). The ellipsis is
  // refused at its own position, and the plain integer adds no line.
  EXPECT_EQ(recordedLines(), (Lines{"1,18 c150 Syntax error", "2,17 c150 Syntax error",
                                    "3,30 c150 Syntax error", "4,1 c150 Syntax error"}));
}

TEST_F(TermCheck, AttributesThatPassAreKeptInOrder) {
  auto plain = t.named(1, 1, u"inline");
  auto withLiterals =
      apply(1, 10, t.named(1, 10, u"used"), t.list({t.integer(1, 15, u"1"), t.str(1, 18, u"s")}));
  // The real number at 2,8 refuses the attribute, and it is the only position expected from it:
  // nothing is reported for the integer at 2,12.
  auto realArgument = apply(2, 1, t.named(2, 1, u"weight"),
                            t.list({b.mk_FloatLiteral(t.at(2, 8), u"1.5"), t.integer(2, 12, u"nope")}));
  // Arguments may be qualified names and nested applications. An operator is an application too,
  // with its sign as the functor name, so -1 and 2*3 pass by the same route as f(g).
  auto qualifiedArgument = apply(
      3, 1, t.named(3, 1, u"via"),
      t.list({b.mk_ScopeQualifiedTerm(t.at(3, 5), t.scope(3, 5, u"s"), t.named(3, 8, u"k")),
              apply(3, 12, t.named(3, 12, u"f"), t.list({t.named(3, 14, u"g")})),
              apply(3, 20, t.named(3, 20, u"-"), t.list({t.integer(3, 22, u"1")})),
              apply(3, 30, t.named(3, 30, u"*"), t.list({t.integer(3, 32, u"2"), t.integer(3, 34, u"3")}))}));
  auto text = t.str(4, 1, u"x");
  auto variable = t.var(5, 1, u"V");
  auto qualified = b.mk_ScopeQualifiedTerm(t.at(6, 1), t.scope(6, 1, u"s"), t.named(6, 4, u"a"));
  // The outer functor f is a plain name. The refusal comes from the argument, an application whose
  // functor is a variable.
  auto badFunctor = apply(7, 1, t.named(7, 1, u"f"), t.list({apply(7, 3, t.var(7, 3, u"X"), {})}));
  // A refused argument inside an argument's application refuses the whole attribute.
  auto nestedReal =
      apply(8, 1, t.named(8, 1, u"g"),
            t.list({apply(8, 3, t.named(8, 3, u"f"), t.list({b.mk_FloatLiteral(t.at(8, 5), u"1.5")})),
                    t.integer(8, 10, u"nope")}));
  // Refused attributes stand between and after the kept ones, so dropping one must not lose or
  // reorder its neighbours.
  EXPECT_EQ(filter(t.list({plain, realArgument, withLiterals, qualifiedArgument, text, variable, qualified,
                           badFunctor, nestedReal})),
            (std::vector<const yTerm*>{plain, withLiterals, qualifiedArgument}));
  // One line for each of the six refused attributes. A qualified name is refused as the attribute
  // itself (6,1), though it passes as an argument (3,5).
  EXPECT_EQ(recordedLines(),
            (Lines{"2,8 c150 Syntax error", "4,1 c150 Syntax error", "5,1 c150 Syntax error",
                   "6,1 c150 Syntax error", "7,3 c150 Syntax error", "8,5 c150 Syntax error"}));
  EXPECT_TRUE(filter({}).empty());
}

TEST_F(TermCheck, Guards) {
  // A predicate with no argument list and one with an empty list are different trees, and both
  // count as nullary.
  auto nullary = b.mk_AnonymousPredicateTerm_withoutArguments(t.at(1, 1), t.none(), t.named(1, 5, u"ok"));
  auto emptyList = b.mk_AnonymousPredicateTerm(t.at(2, 1), {}, t.none(), t.named(2, 5, u"ok"));
  // This and the next term each break one condition: here a result without arguments, there one
  // argument without a result.
  auto withResult = b.mk_AnonymousPredicateTerm_withoutArguments(t.at(3, 1), t.integer(3, 5, u"1"), t.none());
  auto withArgument =
      b.mk_AnonymousPredicateTerm(t.at(4, 1), t.list({t.var(4, 3, u"X")}), t.none(), t.none());
  EXPECT_TRUE(yTreeChecker::validateGuardTerm(t.named(0 + 1, 1, u"isReady")));
  EXPECT_TRUE(yTreeChecker::validateGuardTerm(nullary));
  EXPECT_TRUE(yTreeChecker::validateGuardTerm(emptyList));
  EXPECT_FALSE(yTreeChecker::validateGuardTerm(withResult));
  EXPECT_FALSE(yTreeChecker::validateGuardTerm(withArgument));
  EXPECT_FALSE(yTreeChecker::validateGuardTerm(t.var(5, 1, u"X")));
  EXPECT_FALSE(yTreeChecker::validateGuardTerm(t.integer(6, 1, u"1")));
  const std::string illegal =
      " c181 Illegal monitor entry guard definition (it should be a lower case identifier or "
      "a nullary anonymous predicate)";
  // Only the four refused guards leave a message, each at the start of its term.
  EXPECT_EQ(recordedLines(), (Lines{"3,1" + illegal, "4,1" + illegal, "5,1" + illegal, "6,1" + illegal}));
}

} // namespace
} // namespace cvx::compiler::yTree::testing
