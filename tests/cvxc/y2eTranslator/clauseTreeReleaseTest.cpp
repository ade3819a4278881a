// The syntax tree behind an implementation's clause pass is given back while the pass goes on.
// With the tree arena's chunks at one page, a source whose implementation spans many chunks
// (attributes read after the pass, declaration sections between clauses sections, a long
// family, a monitor entry guard that waits for its family, a conditional block stored for a later
// pass, clauses after it) translates with releases to the same printed unit and the same
// diagnostics as without, and the arena holds fewer bytes afterwards. Released pages fault when
// read, so a reader that a release leaves behind crashes the test.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeMemory.h"
#include "cvxc/yTree/yTreeParse.h"
#include "eTreeTestSupport.h"
#include "platform/committedPages.h"
#include "treeMaker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using yTree::testing::narrow;
using yTree::testing::recordedLines;

std::string numbered(const std::string& pattern, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    std::string line = pattern;
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at))
      line.replace(at, 1, std::to_string(i));
    out += line;
  }
  return out;
}

// About two hundred pages of tree; its header alone spans two.
std::string source() {
  return "implement c [" + numbered("unknown#, ", 200) + "last]\n" +
         "  open core\n"
         "domains\n"
         "  d = f(integer, string); g.\n"
         "clauses\n" +
         numbered("  p(#, [#, #]) :- q(#, \"text #\"), X = f(#, \"s\"), X = g.\n", 150) +
         "facts\n"
         "  n : integer := 0.\n"
         "clauses\n"
         "  e guard ready.\n" +
         numbered("  e(#) :- n := #.\n", 300) + "clauses\n" + numbered("  r(#) :- r(# + 1).\n", 40) +
         numbered("  t(#) = # + 1.\n", 300) + "  t(X) = X.\n" +
         "#if 1 = 1 #then\n"
         "clauses\n" +
         numbered("  s(#) :- q(#, \"if #\").\n", 100) +
         "#endif\n"
         "clauses\n" +
         numbered("  u(#) :- u(# - 1).\n", 100) + numbered("  p(#, []).\n", 2) + "end implement c\n";
}

struct translation {
  std::string unit;
  std::vector<std::string> messages;
  std::size_t treeBytes = 0;     // the tree's arena bytes
  std::size_t releasedBytes = 0; // the arena's bytes given back by the translation
};

class ClauseTreeRelease : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    yTree::setTreeChunkBytes(platform::pageSize());
  }
  void TearDown() override {
    releaseTreeBehindClauses(false);
    yTree::setTreeChunkBytes(platform::largePageSize);
    conditionalBlocksStorage::cleanup();
    resetState();
    entityTest::TearDown();
  }

  // Phase 3 of the source as the driver runs it: the translation, then the stored blocks.
  translation translate(bool releases) {
    entityTest::SetUp();
    resetState();
    calculate::resetEvaluatorContext();
    eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
    translation t;
    const std::string text = source();
    const std::size_t beforeParse = yTree::runWideTreeMemoryBytes();
    const yTree::ySyntaxTree* tree =
        yTree::_parseSourceText(&file_, std::u16string(text.begin(), text.end()));
    if (!tree) {
      t.messages = recordedLines();
      return t;
    }
    const std::size_t afterParse = yTree::runWideTreeMemoryBytes();
    t.treeBytes = afterParse - beforeParse;
    releaseTreeBehindClauses(releases);
    compilerOptions options;
    eTree::eCompilationUnit* unit = _y2e_CreateAndTranslate(tree, options);
    while (conditionalBlocksStorage::y2eTranslateOneBlock_det(unit)) {
    }
    t.releasedBytes = afterParse - std::min(afterParse, yTree::runWideTreeMemoryBytes());
    PrettyPrint::stringOutput out;
    PrettyPrint::eTreePP printer(out);
    unit->_getDelayedClassImplementation_nd([&](eTree::eClassImplementation* implementation) {
      printer.pp_eClassImplementation(*implementation);
      return true;
    });
    t.unit = narrow(out.take());
    t.messages = recordedLines();
    conditionalBlocksStorage::cleanup();
    delete unit;
    return t;
  }

  yTree::testing::testSource file_;
};

TEST_F(ClauseTreeRelease, TheTranslationIsTheSameAndTheTreeSmaller) {
  const translation kept = translate(false);
  const translation released = translate(true);
  ASSERT_FALSE(kept.unit.empty()) << ::testing::PrintToString(kept.messages);
  EXPECT_EQ(released.unit, kept.unit);
  EXPECT_EQ(released.messages, kept.messages);
  EXPECT_EQ(kept.releasedBytes, 0u);
  // All but the header, the conditional block and what follows it.
  EXPECT_GT(released.releasedBytes, released.treeBytes * 2 / 3) << "of " << released.treeBytes << " bytes";
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
