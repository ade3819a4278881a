// Conditional units decided over a whole translated file in-process: a scope declared in a chosen
// branch depends on the scopes whose members the condition used; a scope declared outside any
// branch, or in a branch chosen by an #export test, depends on none through its condition.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "eTreeTestSupport.h"
#include "treeMaker.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using yTree::testing::parsedText;

class conditionalBranchTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    resetState();
    calculate::resetEvaluatorContext();
    eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
  }
  void TearDown() override {
    conditionalBlocksStorage::cleanup();
    delete unit_;
    resetState();
    entityTest::TearDown();
  }
  // Phase 3 of the text: the translation, then passes until none decides a block.
  void translate(std::string_view text) {
    source_ = std::make_unique<parsedText>(text);
    ASSERT_NE(source_->tree, nullptr);
    unit_ = _y2e_CreateAndTranslate(source_->tree, options_);
    while (conditionalBlocksStorage::y2eTranslateOneBlock_det(unit_)) {
    }
  }
  eScope* classNamed(std::u16string_view name) const {
    eScope* found = nullptr;
    unit_->_getNamedClassDeclaration_nd(runtime::InsertSymbol(name), [&](eTree::eClassDeclaration* c) {
      found = c;
      return false;
    });
    return found;
  }
  std::vector<eScope*> dependenciesOf(std::u16string_view name) const {
    std::vector<eScope*> out;
    eScope* scope = classNamed(name);
    if (!scope) return {nullptr};
    scope->getDependencyFromScope_nd([&](eScope* on, const cursor&) {
      out.push_back(on);
      return true;
    });
    return out;
  }

  compilerOptions options_;
  std::unique_ptr<parsedText> source_;
  eTree::eCompilationUnit* unit_ = nullptr;
};

TEST_F(conditionalBranchTest, AScopeOfAChosenBranchDependsOnTheScopesItsConditionUsed) {
  translate("#if c::v = 1 and d::w < c::v + 2 #then\nclass b\nend class b\n#endif\n"
            "class c constants v = 1. end class c\nclass d constants w = 2. end class d\n"
            "#if #export c #then class e end class e #endif\n#export c\n");
  eScope* c = classNamed(u"c");
  eScope* d = classNamed(u"d");
  ASSERT_TRUE(c && d);
  // The built-in class declares "<" and "+"; each scope once, the most recently used first.
  EXPECT_EQ(dependenciesOf(u"b"), (std::vector<eScope*>{c, unit_->_getBuiltinClassDeclaration(), d}));
  EXPECT_EQ(dependenciesOf(u"c"), std::vector<eScope*>{});
  EXPECT_EQ(dependenciesOf(u"e"), std::vector<eScope*>{});
  EXPECT_EQ(messageMgr::_getErrorCount(), 0u);
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
