// Phase 2 on conditional units and conditional blocks nested tens of thousands deep: the checker and
// the scope-declaration look-up keep off the machine stack, and the messages keep text order (the
// then-branch, then the else-branch, then what follows the nest).
#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxcgen/parser/parser.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

constexpr int levels = 20000;

struct deepCase {
  const char* shape;
  std::string text;
  bool hasScopeDeclaration;
  std::vector<std::string> messages;
};

TEST(CheckerDepth, DeeplyNestedConditionalsAreCheckedInTextOrder) {
  const deepCase cases[] = {
      {"conditional units",
       repeat("#if a #then\n", levels) + "goal\n  .\n#else\ngoal\n  .\n" + repeat("#endif\n", levels) +
           "interface b\nend interface b\n",
       true,
       {std::to_string(levels + 1) + ",1 c172 Empty Goal clause is not allowed",
        std::to_string(levels + 4) + ",1 c172 Empty Goal clause is not allowed"}},
      {"conditional blocks",
       "implement b\n" + repeat("#if a #then\n", levels) + "domains\n  d = integer.\n" +
           repeat("#endif\n", levels) + "open e\nend implement b\n",
       false,
       {std::to_string(2 * levels + 4) + ",1 c168 Invalid order of sections / see " +
        std::to_string(levels + 2) + ",1"}},
  };
  for (const deepCase& c : cases) {
    SCOPED_TRACE(c.shape);
    messageMgr::reset();
    parsedText parsed(c.text);
    const ySyntaxTree* tree = parsed.tree;
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(recordedLines(), std::vector<std::string>{});
    EXPECT_EQ(yTools::maybeHasScopeDeclaration_yUnitList(tree->units), c.hasScopeDeclaration);
    yTreeChecker::checkSyntaxTree(tree);
    EXPECT_EQ(recordedLines(), c.messages);
  }
}

// Trees from the builder may nest deeper than the parser's stacks let a text go: here far beyond
// what the machine stack would hold for a recursive walk, in any build.
TEST(CheckerDepth, BuiltNestsBeyondTheParsersReachAreChecked) {
  constexpr int built = 300000;
  treeMaker t;
  yTreeBuilder& b = t.b();
  auto condition = [&] { return b.mk_ifFormulaConditionalUnitExpression(t.named(1, 5, u"a")); };

  yList<yUnit> units = t.list({b.mk_GoalUnit(t.at(2, 1), t.none(), b.mk_UnknownEndClause(t.at(2, 2)))});
  for (int i = 0; i < built; ++i) units = t.list({b.mk_ConditionalUnit(t.at(1, 1), condition(), units, {})});
  EXPECT_FALSE(yTools::maybeHasScopeDeclaration_yUnitList(units));

  yList<yScopeBodyItem> items =
      t.list({b.mk_ScopeBodyUsualSection(t.at(3, 1), b.mk_DomainsSection(t.at(3, 1), {}))});
  for (int i = 0; i < built; ++i)
    items = t.list({b.mk_ScopeBodyConditionSection(t.at(1, 1), t.none(), items, {})});
  const yScopeBodyItem* open = b.mk_ScopeBodyQualifierSection(t.at(4, 1), b.mk_OpenSection(t.at(4, 1), {}));
  items = t.list({items.front(), open});
  const yScopeKind* kind = b.mk_ImplementScopeKind(t.at(5, 1));
  const yUnit* scope = b.mk_ScopeUnit(kind, t.scope(5, 11, u"s"), b.mk_DummyOptionalScopeExpr(), items, kind,
                                      b.mk_DummyOptionalScopeExpr(), {});

  yTreeChecker::checkSyntaxTree(b.mk_SyntaxTree(t.at(1, 1), t.list({units.front(), scope})));
  EXPECT_EQ(recordedLines(), (std::vector<std::string>{"2,1 c172 Empty Goal clause is not allowed",
                                                       "4,1 c168 Invalid order of sections / see 3,1"}));
}

} // namespace
} // namespace cvx::compiler::yTree::testing
