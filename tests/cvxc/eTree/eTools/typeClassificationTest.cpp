// One table over the type world: held by value, a functor argument by pointer (with and without
// boxing), can be boxed, compound, numeric, floating-point (not through boxes) and any real boxed
// or not; then the named built-in literal types, base domains and compound functors.
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks the type predicates of eTypeTools against types built in a fresh typeWorld. The first
// test turns each row of a table into a type and puts the same questions to it, so a new type
// needs one row with a value for every column. The second test covers predicates that fit no
// column, such as those returning a domain or a scope. Each test opens its region guard before it
// builds the world, and no state passes from one test to the other.
class typeClassificationTest : public entityTest {};

// Only the calling convention varies: both arrow rows share the procedure mode, no arguments, no
// ellipsis, no return type and an empty flow pattern. Any difference in their results, such as by
// value for cc_stdcall but not for cc_ravave, therefore comes from the convention.
const eTypeExpression* arrow(typeWorld& w, eCallingConvention convention) {
  regionGuard guard(w.fx.region());
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(w.fx.at(4), basicTypes::predicateMode::pm_procedure, convention);
  return mkTypeExpression::arrowtype(info, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                     mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
}

// An enumeration: a compound domain of two functors without arguments.
const eTypeExpression* enumeration(typeWorld& w) {
  auto& fx = w.fx;
  regionGuard guard(fx.region());
  std::vector<const eMemberDeclaration*> functors;
  for (std::u16string_view name : {u"red", u"green"})
    functors.push_back(mkMemberDeclaration::functor(
        eFunctorInfo::_new(fx.at(30), 0, name, &fx.scope(), mkTypeExpression::notypeexpression()),
        mk_eMemberName(mkName(name))));
  const eTypeExpression* type = mkTypeExpression::compoundtype(
      mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors)), mkTerm::noterm());
  // The caller gets the declared name, not the compound type itself, so the predicates have to go
  // through the domain to find the functors.
  fx.declareDomain(eDomainInfo::_new_compound(fx.at(31), 0, u"colour", &fx.scope(), type, 2), u"colour");
  return fx.typeName(u"colour");
}

// The flags stand in the order in which the test asks them, and the rows fill them by position, so
// a new column must be added at the same place in every row. The type is a function because it can
// be built only once the test's world exists.
struct row {
  const char* name;
  std::function<const eTypeExpression*(typeWorld&)> type;
  bool byValue, pointer, pointerWhenBoxing, canBeBoxed, compound, numeric, floatingPoint;
  std::optional<bool> anyReal; // asked only of types whose names are bound
};

TEST_F(typeClassificationTest, oneTableOverTheTypeWorld) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // The closure keeps a string_view, not a copy of the name. That holds because every name passed
  // here is a literal, which outlives the table.
  const auto named = [](std::u16string_view name) { return [name](typeWorld& w) { return w.type(name); }; };
  // Two relations hold in the table. The boxing column is true exactly where the pointer column or
  // the boxable column is: real gives false, true, true. The pointer column is the opposite of by
  // value, except for pointer and the stdcall arrow, where both are true.
  const row rows[] = {
      // name                   by value  pointer  boxing   boxable  compound numeric float  real
      {"integer", named(u"integer"), true, false, false, false, false, true, false, false},
      {"char", named(u"char"), true, false, false, false, false, false, false, false},
      {"real", named(u"real"), true, false, true, true, false, true, true, true},
      {"real32", named(u"real32"), true, false, false, false, false, true, true, true},
      {"integer64", named(u"integer64"), true, false, true, true, false, true, false, false},
      {"unsigned64", named(u"unsigned64"), true, false, true, true, false, true, false, false},
      {"string", named(u"string"), false, true, true, false, false, false, false, false},
      {"binary", named(u"binary"), false, true, true, false, false, false, false, false},
      {"pointer", named(u"pointer"), true, true, true, false, false, false, false, false},
      {"handle", named(u"handle"), true, false, false, false, false, false, false, false},
      {"compound domain", named(u"point"), false, true, true, false, true, false, false, false},
      {"synonym of integer", named(u"myInt"), true, false, false, false, false, true, false, false},
      {"8-bit domain", named(u"int8"), true, false, false, false, false, true, false, false},
      {"enumeration", enumeration, true, false, false, false, true, false, false, false},
      {"box of real", [](typeWorld& w) { return w.box(w.type(u"real")); }, false, true, true, true, false,
       true, false, true},
      {"inline string", [](typeWorld& w) { return w.application(u"$inline_20", {w.type(u"string")}); }, true,
       false, false, false, false, false, false, false},
      {"inline name with two arguments",
       [](typeWorld& w) {
         // The same name with one argument is held by value. With two it gives the results of an
         // ordinary string, so the name prefix alone does not make a type inline.
         return w.application(u"$inline_20", {w.type(u"string"), w.type(u"string")});
       },
       false, true, true, false, false, false, false, false},
      {"stdcall arrow", [](typeWorld& w) { return arrow(w, eCallingConvention::cc_stdcall); }, true, true,
       true, false, false, false, false, false},
      {"predicate value", [](typeWorld& w) { return arrow(w, eCallingConvention::cc_ravave); }, false, true,
       true, false, false, false, false, false},
      {"object type of a class", [](typeWorld& w) { return mkTypeExpression::objecttype(&w.fx.scope(), {}); },
       true, false, false, false, false, false, false, false},
      {"undeclared name", named(u"nowhere"), false, true, true, false, false, false, false, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eTypeExpression* t = r.type(w);
    EXPECT_EQ(eTypeTools::is_TypeRepresentedByValue(t), r.byValue);
    EXPECT_EQ(eTypeTools::isFunctorArgumentTreatedAsPointer(t, false), r.pointer);
    // Only real, integer64 and unsigned64 change their answer with this flag: they are values that
    // become pointers once boxing is allowed. real32 cannot be boxed and stays false.
    EXPECT_EQ(eTypeTools::isFunctorArgumentTreatedAsPointer(t, true), r.pointerWhenBoxing);
    EXPECT_EQ(eTypeTools::typeCanBeBoxed(t), r.canBeBoxed);
    EXPECT_EQ(eTypeTools::is_CompoundType(t), r.compound);
    EXPECT_EQ(eTypeTools::is_NumericType(t), r.numeric);
    EXPECT_EQ(eTypeTools::is_FloatingPointType(t), r.floatingPoint);
    // This tests whether an expectation is present, not whether it is true, so rows that expect
    // false are still checked. Only the undeclared name skips the question.
    if (r.anyReal) {
      EXPECT_EQ(eTypeTools::isBoxRealOrRealType(t), *r.anyReal);
    }
  }
  // An unbound meta-variable is softly nothing.
  const eTypeExpression* unbound = eTools::_mk_eTypeMetaVariable(u"M");
  // An unbound variable gets the answers of the undeclared name: not by value, but a pointer as a
  // functor argument.
  EXPECT_FALSE(eTypeTools::is_TypeRepresentedByValue(unbound));
  EXPECT_FALSE(eTypeTools::is_BoxedType(unbound));
  EXPECT_TRUE(eTypeTools::isFunctorArgumentTreatedAsPointer(unbound, false));
}

TEST_F(typeClassificationTest, literalTypesBaseDomainsAndFunctors) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // The box is looked through here. The next two lines separate the exact test, which refuses the
  // 64-bit literal type, from the wider one, which accepts it.
  EXPECT_TRUE(eTypeTools::is_IntegerUnsignedLiteral(w.box(w.type(u"$integerUnsignedLiteral"))));
  EXPECT_FALSE(eTypeTools::is_IntegerUnsignedLiteral(w.type(u"$integerUnsigned64Literal")));
  EXPECT_TRUE(eTypeTools::is_AnyIntegerUnsignedLiteral(w.type(u"$integerUnsigned64Literal")));
  EXPECT_TRUE(eTypeTools::is_SymbolStringLiteral(w.type(u"$symbolStringLiteral")));
  EXPECT_FALSE(eTypeTools::is_SymbolStringLiteral(w.type(u"symbol")));
  EXPECT_TRUE(eTypeTools::is_Real(w.type(u"real")));
  // A user synonym of real is not the built-in declaration itself.
  w.fx.declareDomain(eDomainInfo::_new(w.fx.at(40), 0, u"myReal", &w.fx.scope(), w.type(u"real")), u"myReal");
  EXPECT_FALSE(eTypeTools::is_Real(w.fx.typeName(u"myReal")));

  // A synonym leads on to the domain it stands for, while int8 is its own base domain. A bare
  // float type has no domain and gives null.
  EXPECT_EQ(eTypeTools::_tryGetTypeBaseDomainInfo(w.type(u"myInt")), w.domain(u"integer"));
  EXPECT_EQ(eTypeTools::_tryGetTypeBaseDomainInfo(w.type(u"int8")), w.domain(u"int8"));
  EXPECT_EQ(eTypeTools::_tryGetTypeBaseDomainInfo(w.floatType(8)), nullptr);
  EXPECT_EQ(eTypeTools::_getTypeBaseDomainInfo(w.type(u"int8")), w.domain(u"int8"));
  const eTypeExpression* object = mkTypeExpression::objecttype(&w.fx.scope(), {});
  // The scope is found through the box. A type that is no object type gives null, and so does
  // asking for an interface when the scope is a class.
  EXPECT_EQ(eTypeTools::_tryGetScope_eTypeExpression(w.box(object)), &w.fx.scope());
  EXPECT_EQ(eTypeTools::_tryGetScope_eTypeExpression(w.type(u"integer")), nullptr);
  EXPECT_EQ(eTypeTools::_tryGetInterface_eTypeExpression(object), nullptr); // a class scope
  EXPECT_EQ(eTypeTools::getNumericTypeProperties(w.type(u"int8")).properties->bitSize, 8u);
  // The arrow needs a list to have been found: an application of a compound domain yields one that
  // is empty, which is not the same as finding none.
  EXPECT_EQ(eTypeTools::_tryGetCompoundTypeFunctors(w.application(u"point", {w.type(u"integer")}))->size(),
            0u);
  EXPECT_FALSE(eTypeTools::_tryGetUnionDomainInfo_byDummyFunctorList({}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
