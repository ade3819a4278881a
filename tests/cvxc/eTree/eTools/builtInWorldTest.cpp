// The type tools over the real built-in scope (no installed source): the kinds of its base
// types and the built-in type of literal values.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

using B = builtIn::embeddedScopesBuilder;
using eTypeTools::typeKind;

// Runs the type tools against the built-in scope that the builder really creates, instead of
// hand-made types. The fixture builds the scope anew for each test, and the order of its steps
// matters because the builder's declarations are shared static state. One test maps declarations
// to type kinds and literal values to declarations; the other rebuilds the scope midway and
// expects the tools to follow.
class builtInWorldTest : public entityTest {
protected:
  // The state is reset before the run region is entered, and old declarations are forgotten before
  // new ones are built within that region.
  void SetUp() override {
    entityTest::SetUp();
    compilerState::reset();
    guard_.emplace(runRegion());
    B::_class_facts_initializer();
    B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  }
  // Goes backwards through the set-up: declarations are forgotten while the region is still held,
  // and the region is released before the state is reset.
  void TearDown() override {
    B::_class_facts_initializer();
    guard_.reset();
    compilerState::reset();
    entityTest::TearDown();
  }
  // Wraps a declaration in a named type that points straight at it. The name "t" is the same for
  // every row, so the kind must come from the declaration.
  static const eTypeExpression* typeOf(const eMemberDeclaration* domain) {
    eTypeNameInfo* info = eTypeNameInfo::_new(basicTypes::_createPredefinedCursor());
    info->setDeclaration(domain);
    return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(u"t")));
  }
  // Optional so that the guard can start and end inside SetUp and TearDown, between the two
  // resets, instead of with the object's lifetime.
  std::optional<regionGuard> guard_;
};

TEST_F(builtInWorldTest, baseTypesHaveTheirKindsAndLiteralsTheirTypes) {
  const auto& d = B::declarations();
  const std::pair<const eMemberDeclaration*, typeKind> rows[] = {
      {d.stringDeclaration, typeKind::stringkind},
      {d.symbolStringDeclaration, typeKind::symbolkind},
      {d.characterDeclaration, typeKind::charkind},
      {d.integerDeclaration, typeKind::integerkind},
      {d.unsignedDeclaration, typeKind::unsignedkind},
      {d.integerUnsignedLiteralDeclaration, typeKind::integerunsignedkind},
      {d.integer64Declaration, typeKind::integer64kind},
      {d.integerNativeDeclaration, typeKind::integernativekind},
      {d.realDeclaration, typeKind::realkind},
      {d.real32Declaration, typeKind::real32kind},
      {d.handleDeclaration, typeKind::handlekind},
  };
  for (const auto& [declaration, kind] : rows) {
    // Stops the test on a declaration that was not built, before a type is made from null.
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(eTypeTools::_getTypeKind(typeOf(declaration)), kind)
        << std::string(eTypeTools::typeKindName(kind).begin(), eTypeTools::typeKindName(kind).end());
  }
  using V = basicTypes::compileTimeInt_ex;
  // 2147483647 is the largest value that fits both signed and unsigned 32 bits, so it gets the
  // type shared by both.
  EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(V{2147483647, true}),
            d.integerUnsignedLiteralDeclaration);
  // One more no longer fits signed 32 bits but still fits unsigned.
  EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(V{2147483648LL, true}), d.unsignedDeclaration);
  // 4294967296 is 2 to the power 32, one past the unsigned range, so the 64-bit literal type is
  // chosen.
  EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(V{4294967296LL, true}),
            d.integerUnsigned64LiteralDeclaration);
  EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(V{-1, true}), d.integerDeclaration);
  // One below the smallest signed 32-bit value, -2147483648, so a negative literal moves to the
  // signed 64-bit type.
  EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(V{-2147483649LL, true}), d.integer64Declaration);
}

TEST_F(builtInWorldTest, theToolsSeeARebuiltScopeAtOnce) {
  // The tools keep a copy of the builder's declarations between reads: forgetting them and
  // building them again must reach the next read.
  const eMemberDeclaration* first = eTypeTools::currentBasicDeclarations().integerDeclaration;
  ASSERT_EQ(first, B::declarations().integerDeclaration);
  B::_class_facts_initializer();
  // Between forgetting and rebuilding, a read must give null and not the earlier pointer.
  EXPECT_EQ(eTypeTools::currentBasicDeclarations().integerDeclaration, nullptr);
  B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const eMemberDeclaration* second = eTypeTools::currentBasicDeclarations().integerDeclaration;
  // The rebuilt declaration is a different object, which is what makes a stale copy detectable.
  EXPECT_NE(second, first);
  EXPECT_EQ(second, B::declarations().integerDeclaration);
  EXPECT_EQ(eTypeTools::_getTypeKind(typeOf(second)), typeKind::integerkind);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
