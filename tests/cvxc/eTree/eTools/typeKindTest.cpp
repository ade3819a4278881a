// Type kinds over the type world: the kind of each sort of type, basic kinds seen through boxes
// only, the basic-type table read both ways, and the internal error of an impossible numeric
// combination.
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using eTypeTools::typeKind;

// Adds nothing to entityTest; TEST_F uses the class name as the suite name, so a separate class
// keeps these tests in a suite of their own.
class typeKindTest : public entityTest {};

// Turns a kind into text so that a failed comparison prints names instead of raw enum values, and
// so that an absent kind can be compared like any other, as "none".
std::string kindText(std::optional<typeKind> kind) {
  if (!kind) return "none";
  std::string text;
  // The cast keeps one narrow character per UTF-16 unit, which is faithful only while kind names
  // are plain ASCII.
  for (char16_t c : eTypeTools::typeKindName(*kind)) text += static_cast<char>(c);
  return text;
}

// One row of the table: a builder for the type and the two answers expected for it. The type is
// built through a function because it needs the typeWorld of the running test.
struct kindCase {
  const char* name;
  std::function<const eTypeExpression*(typeWorld&)> type;
  typeKind kind;
  // Expected from _isBasicType; nullopt means the type has a kind but is not itself a basic type,
  // as with int32, which is integerkind without being integer.
  std::optional<typeKind> basic;
};

TEST_F(typeKindTest, everySortOfTypeHasItsKind) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  using K = typeKind;
  // The returned lambda copies only the pointer, which stays valid because the names passed are
  // string literals. Its own parameter w hides the outer one, so the world used is the one the
  // loop passes in.
  auto named = [](const char16_t* name) { return [name](typeWorld& w) { return w.type(name); }; };
  // Rows where the two kinds differ matter most: they show that _getTypeKind looks at sizes and
  // unfoldings while _isBasicType does not. For example, uns33 needs more than 32 bits and so
  // becomes unsigned64kind, yet its basic kind is none.
  const kindCase cases[] = {
      {"string", named(u"string"), K::stringkind, K::stringkind},
      {"string8", named(u"string8"), K::string8kind, K::string8kind},
      {"symbol", named(u"symbol"), K::symbolkind, K::symbolkind},
      {"$symbolStringLiteral", named(u"$symbolStringLiteral"), K::symbolkind, K::symbolkind},
      {"char", named(u"char"), K::charkind, K::charkind},
      {"integer", named(u"integer"), K::integerkind, K::integerkind},
      {"unsigned", named(u"unsigned"), K::unsignedkind, K::unsignedkind},
      {"$integerUnsignedLiteral", named(u"$integerUnsignedLiteral"), K::integerunsignedkind,
       K::integerunsignedkind},
      {"real", named(u"real"), K::realkind, K::realkind},
      {"real32", named(u"real32"), K::real32kind, K::real32kind},
      {"binary", named(u"binary"), K::binarykind, K::binarykind},
      {"binaryNonAtomic", named(u"binaryNonAtomic"), K::binarynonatomickind, K::binarynonatomickind},
      {"pointer", named(u"pointer"), K::pointerkind, K::pointerkind},
      {"handle", named(u"handle"), K::handlekind, K::handlekind},
      {"integer64", named(u"integer64"), K::integer64kind, K::integer64kind},
      {"unsigned64", named(u"unsigned64"), K::unsigned64kind, K::unsigned64kind},
      {"$integerUnsigned64Literal", named(u"$integerUnsigned64Literal"), K::integerunsigned64kind,
       K::integerunsigned64kind},
      {"integerNative", named(u"integerNative"), K::integernativekind, K::integernativekind},
      {"unsignedNative", named(u"unsignedNative"), K::unsignednativekind, K::unsignednativekind},
      {"a box of a box of integer", [](typeWorld& w) { return w.box(w.box(w.type(u"integer"))); },
       K::integerkind, K::integerkind},
      {"$byte has no basic row", named(u"$byte"), K::unsignedkind, std::nullopt},
      {"8-bit signed program domain", named(u"int8"), K::integerkind, std::nullopt},
      {"exactly 32 bits", named(u"int32"), K::integerkind, std::nullopt},
      {"16-bit unsigned", named(u"word16"), K::unsignedkind, std::nullopt},
      {"33-bit unsigned", named(u"uns33"), K::unsigned64kind, std::nullopt},
      {"64-bit signed", named(u"int64"), K::integer64kind, std::nullopt},
      {"synonym of integer, through its unfolding", named(u"myInt"), K::integerkind, std::nullopt},
      {"4-byte float type", [](typeWorld& w) { return w.floatType(4); }, K::real32kind, std::nullopt},
      {"8-byte float type", [](typeWorld& w) { return w.floatType(8); }, K::realkind, std::nullopt},
      {"10-byte float type", [](typeWorld& w) { return w.floatType(10); }, K::real32kind, std::nullopt},
      {"object domain", named(u"shape"), K::objectkind, std::nullopt},
      {"object type", [](typeWorld& w) { return mkTypeExpression::objecttype(&w.fx.scope(), {}); },
       K::objectkind, std::nullopt},
      {"compound domain", named(u"point"), K::otherkind, std::nullopt},
      {"inline string", [](typeWorld& w) { return w.application(u"$inline_20", {w.type(u"string")}); },
       K::stringkind, std::nullopt},
      {"inline name with two arguments",
       [](typeWorld& w) {
         // The inline name takes the kind of its argument only when there is exactly one; with
         // string and integer the result is otherkind, not stringkind.
         return w.application(u"$inline_20", {w.type(u"string"), w.type(u"integer")});
       },
       K::otherkind, std::nullopt},
      {"application of another name",
       [](typeWorld& w) { return w.application(u"point", {w.type(u"string")}); }, K::otherkind, std::nullopt},
      {"undeclared name", named(u"nowhere"), K::otherkind, std::nullopt},
      {"type variable", [](typeWorld& w) { return w.fx.typeVariable(u"A"); }, K::otherkind, std::nullopt},
      {"integral type expression", [](typeWorld& w) { return w.integralType(); }, K::otherkind, std::nullopt},
      {"no type", [](typeWorld&) { return mkTypeExpression::notypeexpression(); }, K::otherkind,
       std::nullopt},
  };
  for (const kindCase& c : cases) {
    // Built once per row, so both functions are asked about the same node.
    const eTypeExpression* type = c.type(w);
    EXPECT_EQ(kindText(eTypeTools::_getTypeKind(type)), kindText(c.kind)) << c.name;
    EXPECT_EQ(kindText(eTypeTools::_isBasicType(type)), kindText(c.basic)) << c.name;
  }
}

TEST_F(typeKindTest, theBasicTableIsReadBothWays) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const auto& d = w.declarations();
  // Each row is checked in both directions, so a declaration and its kind must determine each
  // other; two declarations sharing a kind could not both pass.
  const std::pair<const eMemberDeclaration*, typeKind> rows[] = {
      {d.stringDeclaration, typeKind::stringkind},
      {d.string8Declaration, typeKind::string8kind},
      {d.symbolDeclaration, typeKind::symbolkind},
      {d.characterDeclaration, typeKind::charkind},
      {d.integerDeclaration, typeKind::integerkind},
      {d.unsignedDeclaration, typeKind::unsignedkind},
      {d.realDeclaration, typeKind::realkind},
      {d.real32Declaration, typeKind::real32kind},
      {d.binaryDeclaration, typeKind::binarykind},
      {d.binaryNonAtomicDeclaration, typeKind::binarynonatomickind},
      {d.pointerDeclaration, typeKind::pointerkind},
      {d.handleDeclaration, typeKind::handlekind},
      {d.integer64Declaration, typeKind::integer64kind},
      {d.unsigned64Declaration, typeKind::unsigned64kind},
      {d.integerNativeDeclaration, typeKind::integernativekind},
      {d.unsignedNativeDeclaration, typeKind::unsignednativekind},
      {d.integerUnsignedLiteralDeclaration, typeKind::integerunsignedkind},
      {d.integerUnsigned64LiteralDeclaration, typeKind::integerunsigned64kind},
  };
  for (const auto& [declaration, kind] : rows) {
    // Compares pointers: the lookup must give the very declaration the world holds, not an equal
    // one.
    EXPECT_EQ(eTypeTools::_tryGetBasicType(kind), declaration) << kindText(kind);
    EXPECT_EQ(kindText(eTypeTools::decl_basicType_table(declaration)), kindText(kind));
  }
  // symbolkind names `symbol`, never the text-literal domain; that domain has no row.
  EXPECT_EQ(eTypeTools::_tryGetBasicType(typeKind::symbolkind), d.symbolDeclaration);
  // A missing row does not rule out a basic kind: the first test expects symbolkind from
  // _isBasicType for the type named $symbolStringLiteral.
  EXPECT_EQ(kindText(eTypeTools::decl_basicType_table(d.symbolStringDeclaration)), "none");
  // objectkind and otherkind each cover many different types, so no single declaration can stand
  // for them and the lookup gives null.
  EXPECT_EQ(eTypeTools::_tryGetBasicType(typeKind::objectkind), nullptr);
  EXPECT_EQ(eTypeTools::_tryGetBasicType(typeKind::otherkind), nullptr);
  // The table goes by declaration, not by size or sign: int8 has integerkind in the first test but
  // no row here.
  EXPECT_EQ(kindText(eTypeTools::decl_basicType_table(w.declaration(u"int8"))), "none");
}

// Calls the numeric classification directly, without building a type, so the size limits are
// tested apart from how a type is unfolded.
TEST_F(typeKindTest, numericKindsFollowUnifyKindAndSize) {
  using U = basicTypes::unifyOperationKind;
  struct row {
    U unify;
    eDomainInfo::numericProperties properties;
    typeKind kind;
  };
  // The integral rows sit on both sides of the limit: size 32 still gives integerkind or
  // unsignedkind, and 33 moves to the 64-bit kind. For reals, 8 gives realkind and 4 gives
  // real32kind.
  const row rows[] = {
      {U::unifyas_signed, typeWorld::integral(0, 1, 32), typeKind::integerkind},
      {U::unifyas_signed, typeWorld::integral(0, 1, 33), typeKind::integer64kind},
      {U::unifyas_unsigned, typeWorld::integral(0, 1, 32), typeKind::unsignedkind},
      {U::unifyas_unsigned, typeWorld::integral(0, 1, 33), typeKind::unsigned64kind},
      {U::unifyas_real, typeWorld::real(8), typeKind::realkind},
      {U::unifyas_real, typeWorld::real(4), typeKind::real32kind},
  };
  for (const row& r : rows)
    EXPECT_EQ(kindText(eTypeTools::_getTypeKind_unifyKindAndProperties(r.unify, r.properties)),
              kindText(r.kind));
  // Real unification paired with integral properties matches no numeric kind, so the call must
  // raise an internal error rather than return some default.
  const std::u16string text = caughtInternalError(
      [] { eTypeTools::_getTypeKind_unifyKindAndProperties(U::unifyas_real, typeWorld::integral(0, 1, 8)); });
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
  // result of 0 means the message begins with this text, and whatever follows "kind " is left
  // open.
  EXPECT_EQ(text.rfind(u"eTree/eTypeTools::getTypeKind_unifyKindAndProperties: Unexpected kind ", 0), 0u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
