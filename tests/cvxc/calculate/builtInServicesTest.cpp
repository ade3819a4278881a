// The evaluator's default services over the real built-in scope: the functors of compareResult
// in their order, and kinds and sizes of built-in types from the type tools.
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"

namespace cvx::compiler::calculate::testing {
namespace {

using namespace eTree;
using eTree::testing::entityTest;
using B = builtIn::embeddedScopesBuilder;

class builtInServicesTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    compilerState::reset();
    guard_.emplace(runRegion());
    B::_class_facts_initializer();
  }
  void TearDown() override {
    B::_class_facts_initializer();
    guard_.reset();
    compilerState::reset();
    entityTest::TearDown();
  }
  static void build() { B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor()); }
  static const eTypeExpression* typeOf(const eMemberDeclaration* domain) {
    eTypeNameInfo* info = eTypeNameInfo::_new(basicTypes::_createPredefinedCursor());
    info->setDeclaration(domain);
    return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(u"t")));
  }
  defaultCalculateServices services_;
  std::optional<regionGuard> guard_;
};

TEST_F(builtInServicesTest, compareAnswersTheFunctorsOfCompareResult) {
  EXPECT_EQ(services_.compareResultFunctor(0), nullptr) << "no built-in scope yet";
  build();
  const eMemberDeclaration* domain = B::declarations().compareResultDeclaration;
  ASSERT_NE(domain, nullptr);
  const auto& functors = as<eTypeExpression::compoundtype>(domain->info->_getType()).functors;
  const std::u16string_view names[] = {u"less", u"equal", u"greater"};
  for (int position = 0; position < 3; ++position) {
    const eMemberDeclaration* functor = services_.compareResultFunctor(position);
    ASSERT_NE(functor, nullptr) << position;
    EXPECT_TRUE(is<eMemberDeclaration::functor>(functor)) << position;
    EXPECT_EQ(functor, functors[static_cast<std::size_t>(position)]) << position;
    EXPECT_EQ(functor->name->name.text, names[position]) << position;
  }
  EXPECT_EQ(services_.compareResultFunctor(3), nullptr);
  EXPECT_EQ(services_.compareResultFunctor(-1), nullptr);
  // A rebuild answers the new scope's functors.
  const eMemberDeclaration* before = services_.compareResultFunctor(0);
  build();
  EXPECT_NE(services_.compareResultFunctor(0), before);
  EXPECT_EQ(services_.compareResultFunctor(0)->name->name.text, u"less");
}

TEST_F(builtInServicesTest, kindsSizesAndRangesComeFromTheTypeTools) {
  build();
  const auto& d = B::declarations();
  using K = typeKind;
  struct row {
    const eMemberDeclaration* domain;
    K kind;
    std::uint32_t size;
  };
  const row rows[] = {
      {d.integerDeclaration, K::integerkind, 4},
      {d.unsignedDeclaration, K::unsignedkind, 4},
      {d.integer64Declaration, K::integer64kind, 8},
      {d.unsigned64Declaration, K::unsigned64kind, 8},
      {d.realDeclaration, K::realkind, 8},
      {d.stringDeclaration, K::stringkind, 4},
      {d.integerNativeDeclaration, K::integernativekind, 4},
  };
  for (const row& r : rows) {
    ASSERT_NE(r.domain, nullptr);
    const eTypeExpression* type = typeOf(r.domain);
    EXPECT_EQ(services_.getTypeKind(type), r.kind) << static_cast<int>(r.kind);
    EXPECT_EQ(services_.isBasicType(type), std::optional<K>(r.kind)) << static_cast<int>(r.kind);
    EXPECT_EQ(services_.typeSizeInMemory(type), r.size) << static_cast<int>(r.kind);
  }
  // Numeric ranges are worked out by the domains' semantic, not by building the scope; until
  // then the services answer none, and a literal is never reported against them.
  EXPECT_FALSE(services_.tryGetNumericTypeProperties(typeOf(d.integerDeclaration)));
}

} // namespace
} // namespace cvx::compiler::calculate::testing
