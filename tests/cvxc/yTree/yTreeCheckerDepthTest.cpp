// Phase 2 on conditional units and conditional blocks nested tens of thousands deep: the checker and
// the scope-declaration look-up keep off the machine stack, and the messages keep text order (the
// then-branch, then the else-branch, then what follows the nest).
#include "cvxc/compiler/Support/messageMgr/cMessageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxcgen/parser/parser.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::yTree::testing {
namespace {

constexpr int levels = 20000;

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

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
    std::u16string text(c.text.begin(), c.text.end());
    std::pmr::monotonic_buffer_resource memory;
    yTreeBuilder builder(memory);
    cMessageMgr messages;
    testSource file;
    const ySyntaxTree* tree = cgen::syntax::Parser(&file, text.data(), &builder, &messages);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(recordedLines(), std::vector<std::string>{});
    EXPECT_EQ(yTools::maybeHasScopeDeclaration_yUnitList(tree->units), c.hasScopeDeclaration);
    yTreeChecker::checkSyntaxTree(tree);
    EXPECT_EQ(recordedLines(), c.messages);
  }
}

} // namespace
} // namespace cvx::compiler::yTree::testing
