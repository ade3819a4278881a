// The translator's run state in-process: what initiate resets, what the unit receives on the
// first and on a recycling initiate, and the term context around a nested translation.
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "eTreeTestSupport.h"

namespace cvx::compiler::y2eTranslator {
namespace {

// Exercises the translator's shared run state from within the process: each test writes to that
// state or lets initiate work on a compilation unit, then checks what a later initiate or a nested
// translation leaves behind. The state is reached through state() and outlives a test's own
// objects, so the fixture resets it both before and after each test. A fresh unit is made for
// every test and deleted in TearDown. Tests pass it to initiate with false for a first run and
// true for a recycling one.
class translatorStateTest : public eTree::testing::entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    resetState();
    eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
  }
  void TearDown() override {
    delete unit_;
    // The state keeps the address of the options given to initiate, and those objects end with the
    // test, so the state is reset before the next test can read it.
    resetState();
    entityTest::TearDown();
  }
  std::size_t namespaces() const {
    std::size_t count = 0;
    // The comma expression counts the path and then yields true, so the callback's result does not
    // depend on the count.
    unit_->_getNamespace_nd([&](const namespacePath&) { return ++count, true; });
    return count;
  }
  compilerOptions options_;
  eTree::eCompilationUnit* unit_ = eTree::eCompilationUnit::_new(basicTypes::_createPredefinedCursor());
};

TEST_F(translatorStateTest, InitiateResetsTheSourceFilesStateButNotTheWaitingBlocks) {
  initiate(unit_, options_, false);
  y2eTranslatorState& s = state();
  s.goalcursor = eTree::testing::at(3, 1);
  s.termcontext = termContext::tc_clause;
  // Null entries are enough here, because the test looks only at whether the lists are empty
  // afterwards.
  s.classfactfunctor_nd.push_back(nullptr);
  s.firstclassfactfunctorcursor_det = eTree::testing::at(4, 1);
  s.objectfactfunctor_nd.push_back(nullptr);
  s.firstobjectfactfunctorcursor_det = eTree::testing::at(5, 1);
  s.equitantFamilyName = runtime::InsertSymbol(u"p");
  s.equitantFamilyArity = 1;
  s.binincluderesulthash.push_back({u"data.bin", nullptr});
  s.currentnamespace_fv = {};
  conditionalBlocksStorage::addConditionalBlock(eTree::testing::at(6, 1), eTree::mkTerm::noterm(), {}, {},
                                                nullptr);
  compilerOptions other;
  // A second options object is passed so that the check on s.options can tell a replaced pointer
  // from the one left by the first initiate.
  initiate(unit_, other, true);
  EXPECT_FALSE(s.goalcursor);
  EXPECT_EQ(s.termcontext, termContext::tc_none);
  EXPECT_EQ(s.options, &other);
  EXPECT_TRUE(s.classfactfunctor_nd.empty() && s.objectfactfunctor_nd.empty());
  EXPECT_FALSE(s.firstclassfactfunctorcursor_det || s.firstobjectfactfunctorcursor_det);
  EXPECT_EQ(enclosingFamilyName(), u"");
  EXPECT_TRUE(s.binincluderesulthash.empty());
  EXPECT_TRUE(eTree::isRootNamespacePath(s.currentnamespace_fv));
  EXPECT_EQ(s.currententryguard_y, nullptr);
  // The store belongs to the source file's end, not to initiate.
  EXPECT_EQ(conditionalBlocksStorage::waitingBlocks(), 1u);
  // Without this the block added above would still be waiting when a later test counts blocks.
  conditionalBlocksStorage::cleanup();
  EXPECT_EQ(conditionalBlocksStorage::waitingBlocks(), 0u);
}

TEST_F(translatorStateTest, RecyclingKeepsTheBuiltInClassAndRegistersTheRootOnce) {
  initiate(unit_, options_, false);
  eTree::eClassDeclaration* global = unit_->_getGlobalClassDeclaration();
  eTree::eClassDeclaration* builtIn = unit_->_getBuiltinClassDeclaration();
  eTree::eInterfaceDefinition* object = unit_->_getObjectInterfaceDefinition();
  EXPECT_EQ(namespaces(), 1u);
  initiate(unit_, options_, true);
  EXPECT_NE(unit_->_getGlobalClassDeclaration(), global);
  EXPECT_EQ(unit_->_getBuiltinClassDeclaration(), builtIn);
  EXPECT_EQ(unit_->_getObjectInterfaceDefinition(), object);
  // The count would be 2 if the recycling initiate registered the root a second time next to the
  // first registration.
  EXPECT_EQ(namespaces(), 1u);
}

TEST_F(translatorStateTest, TermContextIsRestoredAfterANestedTranslation) {
  // The last row separates the two questions: a fact initialization is not inside a clause, yet an
  // anonymous predicate is allowed there.
  struct {
    termContext context;
    bool insideClause, anonymousPredicateAllowed;
  } rows[] = {{termContext::tc_none, false, false},
              {termContext::tc_clause, true, true},
              {termContext::tc_factinitialization, false, true}};
  for (const auto& row : rows) {
    state().termcontext = row.context;
    EXPECT_EQ(isInsideClause(), row.insideClause);
    EXPECT_EQ(isContextOK_anonymousPredicate(), row.anonymousPredicateAllowed);
  }
  // The outer context differs from the tc_clause passed below, so a translation that left its own
  // context behind would fail the final check.
  state().termcontext = termContext::tc_factinitialization;
  static const yTerm noterm{yTerm::Kind::noterm};
  EXPECT_EQ(_translateTerm_inContext(&noterm, termContext::tc_clause), eTree::mkTerm::noterm());
  EXPECT_EQ(state().termcontext, termContext::tc_factinitialization);
}

} // namespace
} // namespace cvx::compiler::y2eTranslator
