// The evaluator's default services over the real built-in scope: the functors of compareResult
// in their order, and kinds and sizes of built-in types from the type tools.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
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
using Props = eDomainInfo::numericProperties;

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
      {d.real32Declaration, K::real32kind, 4},
      {d.characterDeclaration, K::charkind, 2},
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

// Whether a constant's explicit type needs a conversion to a target: two written names of one
// built-in domain never do, even before the domains' semantic; different domains of one kind do
// until their numeric properties show the same representation.
TEST_F(builtInServicesTest, conversionNeedFollowsTheTypeTools) {
  build();
  const auto& d = B::declarations();
  struct row {
    const char* name;
    const eMemberDeclaration *from, *to;
    bool needed;
  };
  const row rows[] = {
      {"integer to integer", d.integerDeclaration, d.integerDeclaration, false},
      {"real to real", d.realDeclaration, d.realDeclaration, false},
      {"string to string", d.stringDeclaration, d.stringDeclaration, false},
      {"symbol to string", d.symbolDeclaration, d.stringDeclaration, false},
      {"integer to unsigned", d.integerDeclaration, d.unsignedDeclaration, true},
      {"real32 to real", d.real32Declaration, d.realDeclaration, true},
      {"string to symbol", d.stringDeclaration, d.symbolDeclaration, true},
  };
  for (const row& r : rows)
    EXPECT_EQ(services_.isConversionNeeded(typeOf(r.from), typeOf(r.to)), r.needed) << r.name;

  // Once the domains' semantic has stored their properties, two domains of the same
  // representation need none; a different range still does.
  auto integral = [](std::int64_t min, bool minSigned, std::int64_t max) {
    Props p{};
    p.kind = Props::Kind::integralproperties;
    p.integralMin = {min, minSigned};
    p.integralMax = {max, false};
    p.bitSize = 32;
    return p;
  };
  auto domainOf = [](const eMemberDeclaration* m) { return static_cast<eDomainInfo*>(m->info); };
  domainOf(d.integerDeclaration)->setNumericProperties(integral(-2147483648LL, true, 2147483647));
  domainOf(d.integerNativeDeclaration)->setNumericProperties(integral(-2147483648LL, true, 2147483647));
  domainOf(d.unsignedDeclaration)->setNumericProperties(integral(0, false, 4294967295LL));
  EXPECT_FALSE(
      services_.isConversionNeeded(typeOf(d.integerDeclaration), typeOf(d.integerNativeDeclaration)));
  EXPECT_TRUE(services_.isConversionNeeded(typeOf(d.integerDeclaration), typeOf(d.unsignedDeclaration)));
}

} // namespace
} // namespace cvx::compiler::calculate::testing
