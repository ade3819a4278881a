// Subtypes and conversions over the type world: the kind matrices of allowed and unneeded
// conversions against the tables by target kind, immediate super types in their exact order,
// and the type-level rules (numeric representations, inline counts, boxes, superfluous ones).
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>
#include <set>

namespace cvx::compiler::eTree::testing {
namespace {

using eTypeTools::typeKind;
using K = typeKind;

// Checks the conversion rules on two levels. On the level of kinds, each ordered pair of kinds is
// compared with hand-written tables; on the level of types, rows cover what a kind cannot express,
// such as value ranges, declared super types, inline counts and boxes. The tables are keyed by
// target, while the functions under test take the source first. A term is supplied only where the
// value of a literal decides the answer.
class conversionTest : public entityTest {};

// Gives a kind a readable name for failure messages, narrowing each UTF-16 unit to a char, which
// is enough for ASCII names.
std::string name(typeKind kind) {
  std::string text;
  for (char16_t c : eTypeTools::typeKindName(kind)) text += static_cast<char>(c);
  return text;
}

// The kinds that the allowed table treats as freely convertible into one another, whatever their
// size or signedness.
const std::vector<typeKind> integral = {K::integerunsignedkind,   K::integerkind,       K::unsignedkind,
                                        K::integerunsigned64kind, K::integer64kind,     K::unsigned64kind,
                                        K::integernativekind,     K::unsignednativekind};

// The first list is taken by value, so extending it leaves the shared integral list unchanged.
std::vector<typeKind> plus(std::vector<typeKind> a, std::initializer_list<typeKind> b) {
  a.insert(a.end(), b);
  return a;
}

// The sources allowed for each target kind, as the rules' resulting table lists them.
std::map<typeKind, std::set<typeKind>> allowedSources() {
  std::map<typeKind, std::set<typeKind>> t;
  t[K::charkind] = {K::charkind};
  for (typeKind k : integral) t[k] = {integral.begin(), integral.end()};
  const auto real = plus(integral, {K::realkind, K::real32kind});
  t[K::realkind] = {real.begin(), real.end()};
  // Written out instead of derived from the integral list, because the two native kinds are left
  // out: they may be converted to real but not to real32.
  t[K::real32kind] = {K::real32kind,    K::realkind,      K::integerunsignedkind,
                      K::integerkind,   K::unsignedkind,  K::integerunsigned64kind,
                      K::integer64kind, K::unsigned64kind};
  t[K::stringkind] = {K::stringkind, K::symbolkind};
  t[K::symbolkind] = {K::symbolkind, K::stringkind};
  t[K::string8kind] = {K::string8kind};
  t[K::binarykind] = {K::binarykind};
  t[K::binarynonatomickind] = {K::binarynonatomickind};
  // Pointer accepts these kinds in one direction only; none of their own entries lists pointerkind
  // as a source.
  t[K::pointerkind] = {K::pointerkind, K::stringkind,          K::symbolkind, K::string8kind,
                       K::binarykind,  K::binarynonatomickind, K::objectkind};
  t[K::handlekind] = {K::handlekind};
  t[K::objectkind] = {K::objectkind};
  // Not even otherkind itself is a source, which agrees with the row for two compound domains
  // below.
  t[K::otherkind] = {};
  return t;
}

// The sources that need no conversion for each target kind.
std::map<typeKind, std::set<typeKind>> unneededSources() {
  std::map<typeKind, std::set<typeKind>> t;
  // These kinds need no conversion from themselves. Kinds without an entry, such as integerkind,
  // realkind and objectkind, are expected to answer that one is needed even for equal kinds; the
  // type-level rules refine this, as the rows for int32r and for the same object type show.
  for (typeKind k : {K::charkind, K::integerunsignedkind, K::integerunsigned64kind, K::string8kind,
                     K::symbolkind, K::binarykind, K::binarynonatomickind, K::handlekind, K::otherkind})
    t[k] = {k};
  t[K::stringkind] = {K::stringkind, K::symbolkind};
  // Some sources here, such as handlekind, otherkind and the native kinds, are missing from the
  // allowed table for pointer. That no conversion is needed therefore does not imply that one is
  // allowed, and callers have to ask both questions.
  t[K::pointerkind] = {K::pointerkind,
                       K::integerunsignedkind,
                       K::integerunsigned64kind,
                       K::integernativekind,
                       K::unsignednativekind,
                       K::stringkind,
                       K::string8kind,
                       K::symbolkind,
                       K::binarykind,
                       K::binarynonatomickind,
                       K::handlekind,
                       K::objectkind,
                       K::otherkind};
  return t;
}

TEST_F(conversionTest, kindMatricesFollowTheTablesByTarget) {
  const auto allowed = allowedSources();
  const auto unneeded = unneededSources();
  // Kinds are numbered from 1 up to and including typeKindCount, so 0 is not a kind and the upper
  // bound must stay inclusive.
  for (std::uint32_t t = 1; t <= eTypeTools::typeKindCount; ++t) {
    const auto target = static_cast<typeKind>(t);
    for (std::uint32_t s = 1; s <= eTypeTools::typeKindCount; ++s) {
      const auto source = static_cast<typeKind>(s);
      // A target without an entry counts as having no sources, so a kind left out of a table is
      // still checked, with false expected for each source.
      const bool isAllowed = allowed.count(target) && allowed.at(target).count(source);
      EXPECT_EQ(eTypeTools::isConvertAllowed_kind(source, target), isAllowed)
          << name(source) << " -> " << name(target);
      const bool isUnneeded = unneeded.count(target) && unneeded.at(target).count(source);
      EXPECT_EQ(eTypeTools::isNotConversionNeeded_kind(source, target), isUnneeded)
          << name(source) << " -> " << name(target);
    }
  }
}

TEST_F(conversionTest, subtypeKindsAndLiteralSuperKinds) {
  EXPECT_TRUE(eTypeTools::isSubtype_kind(K::charkind, K::charkind));
  EXPECT_TRUE(eTypeTools::isSubtype_kind(K::symbolkind, K::stringkind));
  EXPECT_FALSE(eTypeTools::isSubtype_kind(K::stringkind, K::symbolkind));
  // Kind subtyping and the literal rule differ: integerunsigned64kind is no subtype of realkind
  // here, yet real is accepted below as a super kind of a 64-bit literal.
  EXPECT_FALSE(eTypeTools::isSubtype_kind(K::integerunsigned64kind, K::realkind));
  EXPECT_FALSE(eTypeTools::isSubtype_kind(K::integerkind, K::unsignedkind));
  EXPECT_TRUE(eTypeTools::isIntegerUnsignedLiteral_superKind(K::integerunsigned64kind));
  EXPECT_FALSE(eTypeTools::isIntegerUnsignedLiteral_superKind(K::stringkind));
  EXPECT_TRUE(eTypeTools::isIntegerUnsigned64Literal_superKind(K::realkind));
  EXPECT_FALSE(eTypeTools::isIntegerUnsigned64Literal_superKind(K::real32kind));
  EXPECT_TRUE(eTypeTools::isSymbolStringLiteral_superKind(K::stringkind));
  EXPECT_FALSE(eTypeTools::isSymbolStringLiteral_superKind(K::string8kind));
  std::size_t pairs = 0;
  for (std::uint32_t k = 1; k <= eTypeTools::typeKindCount; ++k)
    pairs += eTypeTools::subtype_table(static_cast<typeKind>(k)).size();
  // The total guards the pairs not named above: adding or removing a single one changes the sum,
  // even when the checks by name still pass.
  EXPECT_EQ(pairs, 26u);
}

// Joins the super types in the order they are delivered and keeps repeats, so the comparison also
// pins order and number.
std::string superTypes(const eTypeExpression* type) {
  std::string text;
  eTypeTools::_getImmediateSuperType_nd(type, [&](const eTypeExpression* super) {
    if (!text.empty()) text += ", ";
    // The domain's name as written: which domains, not how the printer qualifies them.
    const std::u16string name = is<eTypeExpression::typename_>(super)
                                    ? std::u16string(as<eTypeExpression::typename_>(super).name->name.text)
                                    : eTools::_typeExpression2Message(super);
    for (char16_t c : name) text += static_cast<char>(c);
    // Returning true asks for the next super type; false would end the enumeration early.
    return true;
  });
  return text;
}

TEST_F(conversionTest, immediateSuperTypesInTheirExactOrder) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  struct row {
    const char* name;
    const eTypeExpression* type;
    const char* supers;
  };
  // Repeats belong to the expected result. A box of integer delivers its four super types twice,
  // and the literal types name integer, integer64 or string more than once, so a receiver must
  // cope with duplicates.
  const row rows[] = {
      {"integer", w.type(u"integer"), "integerNative, integer64, real32, real"},
      {"a box of integer, twice", w.box(w.type(u"integer")),
       "integerNative, integer64, real32, real, integerNative, integer64, real32, real"},
      {"$integerUnsignedLiteral", w.type(u"$integerUnsignedLiteral"),
       "integer, unsigned, integerNative, unsignedNative, integer64, unsigned64, real32, real, integer"},
      {"$integerUnsigned64Literal", w.type(u"$integerUnsigned64Literal"), "integer64, unsigned64, integer64"},
      {"$symbolStringLiteral", w.type(u"$symbolStringLiteral"), "string, string, symbol"},
      {"a subtype of integer: its declared super type first", w.type(u"small"),
       "integer, integerNative, integer64, real32, real"},
      {"an inline integer: the element's declared super type",
       w.application(u"$inline_10", {w.type(u"small")}), "integer, integerNative, integer64, real32, real"},
      {"real", w.type(u"real"), ""},
      {"string", w.type(u"string"), ""},
  };
  for (const row& r : rows) EXPECT_EQ(superTypes(r.type), r.supers) << r.name;
  // The enumeration stops when the receiver says so.
  std::uint32_t seen = 0;
  // The box of integer has eight super types to deliver. The receiver answers true for the first
  // four and false at the fifth, so a count of 5 shows that nothing was delivered after the
  // refusal.
  eTypeTools::_getImmediateSuperType_nd(w.box(w.type(u"integer")), [&](const eTypeExpression*) {
    ++seen;
    return seen < 5;
  });
  EXPECT_EQ(seen, 5u);
}

TEST_F(conversionTest, typeLevelConversionRules) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  // A function of one integer argument with the given result, a new type object at each call.
  auto arrow = [&](const eTypeExpression* result) {
    return eTools::_mk_arrowType(basicTypes::_createPredefinedCursor(),
                                 mkList<eTypeExpression>({w.type(u"integer")}), result,
                                 basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  };
  struct row {
    const char* name;
    const eTypeExpression *source, *target;
    // The two answers are independent, and the rows contain all four combinations. Two compound
    // domains, for example, are not allowed and yet need no conversion.
    bool allowed, needed;
  };
  // The domains int32r and int16r share the range 0..100 and differ in size. Going to integer, the
  // 32-bit one needs no conversion and the 16-bit one does; the way back from integer to int32r
  // needs one too, because the range becomes narrower.
  const row rows[] = {
      {"two names of integer", w.type(u"integer"), w.type(u"integer"), true, false},
      {"32-bit domain 0..100 to integer", w.type(u"int32r"), w.type(u"integer"), true, false},
      {"16-bit domain 0..100 to integer", w.type(u"int16r"), w.type(u"integer"), true, true},
      {"integer to 32-bit domain 0..100", w.type(u"integer"), w.type(u"int32r"), true, true},
      {"char to integer", w.type(u"char"), w.type(u"integer"), false, true},
      {"real to integer", w.type(u"real"), w.type(u"integer"), false, true},
      {"pointer to string", w.type(u"pointer"), w.type(u"string"), false, true},
      {"integerNative to real", w.type(u"integerNative"), w.type(u"real"), true, true},
      {"integerNative to real32", w.type(u"integerNative"), w.type(u"real32"), false, true},
      {"real32 to real: the sizes differ", w.type(u"real32"), w.type(u"real"), true, true},
      {"two compound domains", w.type(u"point"), w.type(u"point"), false, false},
      {"symbol to string", w.type(u"symbol"), w.type(u"string"), true, false},
      {"string to symbol", w.type(u"string"), w.type(u"symbol"), true, true},
      {"integerNative to pointer", w.type(u"integerNative"), w.type(u"pointer"), false, false},
      {"integer to pointer", w.type(u"integer"), w.type(u"pointer"), false, true},
      {"inline string of 10 to one of 20", w.application(u"$inline_10", {w.type(u"string")}),
       w.application(u"$inline_20", {w.type(u"string")}), true, true},
      {"inline string to string", w.application(u"$inline_10", {w.type(u"string")}), w.type(u"string"), true,
       true},
      {"the same object type", mkTypeExpression::objecttype(&w.fx.scope(), {}),
       mkTypeExpression::objecttype(&w.fx.scope(), {}), true, false},
      {"two arrow types", arrow(w.type(u"integer")), arrow(w.type(u"string")), false, false},
      {"an arrow type to integer", arrow(w.type(u"integer")), w.type(u"integer"), false, true},
      {"integer to an arrow type", w.type(u"integer"), arrow(w.type(u"integer")), false, true},
      {"an arrow type to pointer", arrow(w.type(u"integer")), w.type(u"pointer"), false, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(eTypeTools::isConvertAllowed(r.source, r.target), r.allowed) << r.name;
    EXPECT_EQ(eTypeTools::isConversionNeeded(r.source, r.target), r.needed) << r.name;
  }
  EXPECT_TRUE(eTypeTools::isBoxNeeded(w.type(u"real")));
  EXPECT_TRUE(eTypeTools::isBoxNeeded(w.type(u"int64")));
  EXPECT_FALSE(eTypeTools::isBoxNeeded(w.type(u"integer")));
  // A type variable or meta-variable needs a box just as real and the 64-bit domain do, while the
  // 32-bit integer does not.
  EXPECT_TRUE(eTypeTools::isBoxNeeded(w.fx.typeVariable(u"A")));
  EXPECT_TRUE(eTypeTools::isBoxNeeded(eTools::_mk_eTypeMetaVariable(u"T")));
  // The result is the type inside the box when the box is needed, and null when it is not, as for
  // integer in the next check.
  EXPECT_EQ(eTypeTools::isBoxChild(w.type(u"real"), w.box(w.type(u"real")))->kind,
            static_cast<std::uint8_t>(eTypeExpression::Kind::typename_));
  EXPECT_EQ(eTypeTools::isBoxChild(w.type(u"integer"), w.box(w.type(u"integer"))), nullptr);
  EXPECT_TRUE(eTypeTools::needsBoxConv(w.box(w.type(u"real")), w.type(u"real")));
}

TEST_F(conversionTest, superfluousConversions) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  w.fx.beginClause(1);
  struct row {
    const char* name;
    const eTypeExpression *source, *target;
    // Null where the types alone decide; the rows for integer literals pass the term because its
    // value matters.
    const eTerm* term;
    bool superfluous;
  };
  // The relation is directed: small to integer is superfluous, integer to small is not. For the
  // integer literal the value decides, since 100 fits int8 and 300 does not, although both rows
  // have the same source and target types.
  const row rows[] = {
      {"to the same type", w.type(u"int8"), w.type(u"int8"), nullptr, true},
      {"from a subtype to its super type", w.type(u"small"), w.type(u"integer"), nullptr, true},
      {"from the super type to its subtype", w.type(u"integer"), w.type(u"small"), nullptr, false},
      {"to a synonym of the source", w.type(u"integer"), w.type(u"myInt"), nullptr, true},
      {"a literal that fits", w.type(u"$integerUnsignedLiteral"), w.type(u"int8"), w.fx.integer(100), true},
      {"a literal that does not fit", w.type(u"$integerUnsignedLiteral"), w.type(u"int8"), w.fx.integer(300),
       false},
      {"a text literal to string", w.type(u"$symbolStringLiteral"), w.type(u"string"), nullptr, true},
      {"a text literal to symbol", w.type(u"$symbolStringLiteral"), w.type(u"symbol"), nullptr, true},
      {"integer to unsigned", w.type(u"integer"), w.type(u"unsigned"), nullptr, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(eTypeTools::isSuperfluousConversion(r.source, r.target, r.term), r.superfluous) << r.name;
}

TEST_F(conversionTest, everyTypeConvertsToAndFromTheUniversalType) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // The universal type is declared here for this test, and the declaration must come before the
  // type name that refers to it.
  w.fx.builtinDomain(u"any", 4, runtime::TypeKind::anyType);
  const eTypeExpression* any = w.fx.typeName(u"any");
  for (const eTypeExpression* other :
       {w.type(u"integer"), w.type(u"string"), w.type(u"point"), w.box(w.type(u"real"))}) {
    EXPECT_TRUE(eTypeTools::isConvertAllowed(any, other));
    EXPECT_TRUE(eTypeTools::isConvertAllowed(other, any));
  }
  // A control: two of the types accepted above are still refused against each other, so the
  // acceptance comes from the universal type and not from a rule that lets everything through.
  EXPECT_FALSE(eTypeTools::isConvertAllowed(w.type(u"point"), w.type(u"string")));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
