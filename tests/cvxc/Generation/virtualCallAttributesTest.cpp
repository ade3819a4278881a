// Which calls of object predicates go through the class's own (main) virtual table: a call on This
// of a predicate the class inherits takes the predicate's entry in that table; one the class
// implements itself is a direct call.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "objectClassFixture.h"

namespace cvx::compiler::Generation::testing {
namespace {

using namespace eTree;
using eTree::testing::at;

class virtualCallAttributesTest : public objectClassScopes {
protected:
  // The predicate called on This: a named term without scope.
  static const eTerm* calledOnThis(const eMemberDeclaration* method) {
    eNamedTermInfo* selector = eNamedTermInfo::_new(at(40, 1));
    selector->setMemberDeclaration(method);
    return mkTerm::namedterm(eTermInfo::_new(at(40, 1)), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(method->name->name.text)));
  }
};

TEST_F(virtualCallAttributesTest, anInheritedPredicateOnThisTakesItsMainTableEntry) {
  // The main table is [p q r]; q comes from class base.
  auto [p, q, base, c, data] = makeClassInheritingOnePredicate();

  std::optional<genTools::virtCall_Attributes> inherited =
      genTools::_tryGetVirtCallAttributes(q, calledOnThis(q), c);
  ASSERT_TRUE(inherited.has_value());
  EXPECT_EQ(inherited->object, nullptr) << "This of the clause";
  EXPECT_EQ(inherited->tableOffset, 0);
  EXPECT_EQ(inherited->slot, 1u);
  EXPECT_EQ(inherited->slot, data.constructionInterfaceIndexedMethod()->_getIndexByMethod(
                                 static_cast<ePredicateInfo*>(q->info)));

  EXPECT_FALSE(genTools::_tryGetVirtCallAttributes(p, calledOnThis(p), c).has_value())
      << "implemented: direct";
}

} // namespace
} // namespace cvx::compiler::Generation::testing
