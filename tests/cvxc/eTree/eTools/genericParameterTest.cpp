// Type variables and polymorphic conversions, support conflicts between applications of one
// object type, generic class parameters collected in order (once or with repeats), and
// platform-dependent known types.
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Checks questions about types that contain type variables or type arguments, and which types
// count as platform dependent. The second argument given to fx.typeVariable matters: variables
// made with true are collected as generic class parameters, the one made with false is passed
// over. Types come from a typeWorld, and a box around a type is expected to make no difference to
// the answers.
class genericParameterTest : public entityTest {};

TEST_F(genericParameterTest, typeVariablesAndPolymorphicConversions) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  const eTypeExpression* t = w.fx.typeVariable(u"T", true);
  // The box is looked through, and the result has to be the same variable node that the type
  // holds.
  EXPECT_EQ(eTypeTools::_tryGetTypeVariable(w.box(t)), as<eTypeExpression::typevariable>(t).variable);
  EXPECT_EQ(eTypeTools::_tryGetTypeVariable(w.type(u"integer")), nullptr);
  // With no type bound to it there is nothing to look into, so the meta-variable yields no type
  // variable and is not polymorphic in a conversion.
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"M");
  EXPECT_EQ(eTypeTools::_tryGetTypeVariable(unbound), nullptr);
  EXPECT_FALSE(eTypeTools::isPolymorphicType_inConversion(unbound));
  const eTypeExpression* plain = mkTypeExpression::objecttype(&w.fx.scope(), {});
  // Same scope as plain, so the argument list alone makes this one a parameterized application.
  const eTypeExpression* applied =
      mkTypeExpression::objecttype(&w.fx.scope(), mkList<eTypeExpression>({w.type(u"integer")}));
  EXPECT_FALSE(eTypeTools::isParameterizedScopeApplication(plain));
  EXPECT_TRUE(eTypeTools::isParameterizedScopeApplication(w.box(applied)));
  // A type variable on one side is enough to make the conversion polymorphic. An object type
  // without arguments is not.
  EXPECT_TRUE(eTypeTools::isConversionWithPolymorphicType(w.type(u"integer"), t));
  EXPECT_FALSE(eTypeTools::isConversionWithPolymorphicType(w.type(u"integer"), plain));

  // Applications of one object type conflict when a common position differs.
  const auto of = [&](std::initializer_list<const eTypeExpression*> arguments) {
    return mkTypeExpression::objecttype(&w.fx.scope(), mkList<eTypeExpression>(arguments));
  };
  // Both sides apply the same scope, and position 0 holds integer on one and string on the other.
  // In the third check the lists differ in length; they share only position 0, which agrees, so
  // the extra string is ignored.
  EXPECT_TRUE(eTypeTools::isSupportConflict(of({w.type(u"integer")}), of({w.type(u"string")})));
  EXPECT_FALSE(eTypeTools::isSupportConflict(of({w.type(u"integer")}), of({w.type(u"integer")})));
  EXPECT_FALSE(
      eTypeTools::isSupportConflict(of({w.type(u"integer")}), of({w.type(u"integer"), w.type(u"string")})));
  // The arguments differ here too, but the scopes are not the same, so there is no conflict to
  // find.
  fixtureScope other(u"other", false);
  EXPECT_FALSE(eTypeTools::isSupportConflict(
      of({w.type(u"integer")}),
      mkTypeExpression::objecttype(&other, mkList<eTypeExpression>({w.type(u"string")}))));
}

TEST_F(genericParameterTest, genericClassParametersInOrder) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  auto& fx = w.fx;
  const eTypeExpression* t = fx.typeVariable(u"T", true);
  const eTypeExpression* u = fx.typeVariable(u"U", true);
  const eTypeExpression* local = fx.typeVariable(u"L", false);
  // An arrow type: the result first, then the arguments.
  const eTypeExpression* arrow = fx.predicateType({t, local, t}, u);
  // Joining the names in the order found puts order and repeats into one string that is easy to
  // compare.
  const auto names = [](const std::vector<const eTypeVariable*>& found) {
    std::u16string out;
    for (const eTypeVariable* v : found) out += as<eTypeVariable::name>(v).variable.text;
    return out;
  };
  // The result gives U, then the arguments give T, nothing for L, and T again. The inner function
  // keeps the repeat; the outer one keeps the first of each, giving UT.
  EXPECT_EQ(names(eTypeTools::_extractGenericClassParameterFromType_inner(arrow)), u"UTT");
  EXPECT_EQ(names(eTypeTools::_extractGenericClassParameterFromType(arrow)), u"UT");
  // One generic class parameter anywhere in the arrow is enough, even behind a box. The variable
  // made with false doesn't count, even when it is the whole type.
  EXPECT_TRUE(eTypeTools::typeDependsFromGenericClassParameter(w.box(arrow)));
  EXPECT_FALSE(eTypeTools::typeDependsFromGenericClassParameter(local));
  // A free argument list contributes nothing.
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(fx.at(4), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  const eTypeExpression* open = mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_free(), mkEllipsisType::noellipsis(), u, mkFlowPattern::flowpattern({}));
  EXPECT_EQ(names(eTypeTools::_extractGenericClassParameterFromType_inner(open)), u"U");
  EXPECT_EQ(names(eTypeTools::_extractGenericClassParameter_TypeList(mkList<eTypeExpression>({u, local, t}))),
            u"UT");
  // A domain without type parameters contributes nothing.
  EXPECT_TRUE(eTypeTools::_extractGenericClassParameterFromType_inner(w.type(u"integer")).empty());
}

TEST_F(genericParameterTest, platformDependentKnownTypes) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // Everything but the runtime kind is fixed, so a different answer for two of these types can
  // only come from the kind.
  const auto attributes = [&](runtime::TypeKind kind) {
    return mkTypeExpression::builtintype(
        mk_eTypeAttributes(minOrMax::min, mkTypeExpression::notypeexpression(),
                           basicTypes::unifyOperationKind::unifyas_signed, 4, 4, kind));
  };
  using R = runtime::TypeKind;
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(w.floatType(8)));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(w.type(u"integer")));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(w.type(u"real")));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(attributes(R::characterType)));
  for (R kind : {R::stringType, R::pointerType, R::handleType})
    EXPECT_TRUE(eTypeTools::isPlatformDependentKnownType(attributes(kind)));
  // A type variable counts as platform dependent, while the unbound meta-variable further down
  // does not.
  EXPECT_TRUE(eTypeTools::isPlatformDependentKnownType(w.fx.typeVariable(u"T")));
  EXPECT_TRUE(eTypeTools::isPlatformDependentKnownType(w.type(u"string")));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(w.type(u"nowhere")));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(eTools::_mk_eTypeMetaVariable(u"M")));
  // An integral type the built-in scope marks (integerNative) is.
  const eTypeExpression* native = w.integralType();
  // The mark sits in the information object and not in the node, so it can be set after the type
  // is built. It has to be set before the query, which finds it through the box.
  as<eTypeExpression::integraltype>(native).info->isPlatformDependent(true);
  EXPECT_TRUE(eTypeTools::isPlatformDependentKnownType(w.box(native)));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
