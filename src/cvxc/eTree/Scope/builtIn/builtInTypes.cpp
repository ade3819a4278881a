// The built-in types of `_builtIn`: the 23 base types from one table (numbers with their ranges
// and bits or digits, machine types with their sizes on the target), then the list domain, the
// empty type library, `boolean`, `compareResult` and the inline domain of size 1; and the
// compile-time domain that carries fact databases.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"

#include <limits>
#include <vector>

namespace cvx::compiler::eTree::builtIn::groups {
namespace {

using namespace construction;
using U = basicTypes::unifyOperationKind;
using T = runtime::TypeKind;
using D = builtInDeclarations;

// A bound, a size in bits or a number of digits.
struct attrValue {
  // The form decides which of the fields below valueTerm reads: none for novalue, real for
  // floatvalue, and integral for the other three.
  enum class kind : std::uint8_t { novalue = 1, uint32value, unsvalue, intvalue_ex, floatvalue } form;
  // Holds the 64 bits of the value. With isSigned false they stand for an unsigned number, so -1
  // is the way to write 18446744073709551615, the upper bound of unsigned64.
  std::int64_t integral = 0;
  bool isSigned = false;
  double real = 0;
};
// As a bound it leaves that side of the range without a term: unsigned has the lower bound 0 and
// no upper one.
constexpr attrValue none{attrValue::kind::novalue};
constexpr attrValue u32(std::uint32_t v) {
  return {attrValue::kind::uint32value, v};
}
constexpr attrValue uns(std::int64_t v) {
  return {attrValue::kind::unsvalue, v};
}
// The sign flag belongs to the single value and not to the type: integer64 has a signed lower
// bound and an upper bound marked as unsigned, as the latter is not negative.
constexpr attrValue intEx(std::int64_t v, bool isSigned) {
  return {attrValue::kind::intvalue_ex, v, isSigned};
}
constexpr attrValue flt(double v) {
  return {attrValue::kind::floatvalue, 0, false, v};
}

// How big a machine type is: fixed, one address, or two addresses.
enum class sizeRule : std::uint8_t { two, address, twoAddresses };

// One shape serves both kinds of types, and numeric tells which half counts. For a numeric row
// size and kind are fillers; for a base row bits and the range are.
struct typeRow {
  std::u16string_view key, display;
  bool numeric;
  // numeric
  attrValue bits;
  bool hasRange;
  attrValue lower, upper;
  // base
  sizeRule size;
  T kind;
  U unify;
  bool compileTimeOnly;
  const eMemberDeclaration* D::*fact; // null: no fact keeps it
};

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
// The lowest double is the negative of the largest one, so -realMax serves as the lower bound of
// real. The min() of the limits would be the smallest positive normal value instead.
constexpr double realMax = std::numeric_limits<double>::max();

typeRow numeric(std::u16string_view key, std::u16string_view display, attrValue bits, bool hasRange,
                attrValue lower, attrValue upper, U unify, bool compileTimeOnly,
                const eMemberDeclaration* D::*fact) {
  // The size rule and the kind are only placeholders here: definingType returns for a numeric row
  // before it reads either of them.
  return {key,   display,           true,          bits,  hasRange,        lower,
          upper, sizeRule::address, T::stringType, unify, compileTimeOnly, fact};
}
typeRow base(std::u16string_view key, std::u16string_view display, sizeRule size, T kind, U unify,
             bool compileTimeOnly, const eMemberDeclaration* D::*fact) {
  return {key, display, false, none, false, none, none, size, kind, unify, compileTimeOnly, fact};
}

// The 23 rows in their fixed order; the native rows follow the target.
std::vector<typeRow> typeDescriptors(bool nativeIsInteger) {
  // When the native integer equals integer, the row has the 32 bits and the missing range of the
  // integer row; otherwise it has the 64 bits and the full range of the integer64 row.
  const typeRow integerNative =
      nativeIsInteger
          ? numeric(u"integernative", u"integerNative", u32(32), false, none, none, U::unifyas_signed, false,
                    &D::integerNativeDeclaration)
          : numeric(u"integernative", u"integerNative", u32(64), true, intEx(int64Min, true),
                    intEx(int64Max, false), U::unifyas_signed, false, &D::integerNativeDeclaration);
  // Follows the same choice: either the bits and bounds of unsigned, with no upper bound, or those
  // of unsigned64, whose upper bound is the bit pattern of -1.
  const typeRow unsignedNative =
      nativeIsInteger ? numeric(u"unsignednative", u"unsignedNative", u32(32), true, uns(0), none,
                                U::unifyas_unsigned, false, &D::unsignedNativeDeclaration)
                      : numeric(u"unsignednative", u"unsignedNative", u32(64), true, uns(0), intEx(-1, false),
                                U::unifyas_unsigned, false, &D::unsignedNativeDeclaration);
  // The string row has to stay before the symbol row, because definingType takes the string
  // declaration from the facts when it builds symbol. The compile-time rows show the display name
  // of an ordinary type under a key of their own: $integerUnsignedLiteral appears as integer and
  // has the range 0 to 2147483647, the values that integer and unsigned have in common.
  return {
      numeric(u"integer", u"integer", u32(32), false, none, none, U::unifyas_signed, false,
              &D::integerDeclaration),
      numeric(u"unsigned", u"unsigned", u32(32), true, uns(0), none, U::unifyas_unsigned, false,
              &D::unsignedDeclaration),
      numeric(u"real", u"real", u32(16), true, flt(-realMax), flt(realMax), U::unifyas_real, false,
              &D::realDeclaration),
      numeric(u"real32", u"real32", u32(7), true, flt(-3.4e+38), flt(3.4e+38), U::unifyas_real, false,
              &D::real32Declaration),
      numeric(u"$byte", u"$byte", u32(8), true, uns(0), uns(255), U::unifyas_unsigned, false,
              &D::byteDeclaration),
      base(u"string", u"string", sizeRule::address, T::stringType, U::unifyas_string, false,
           &D::stringDeclaration),
      base(u"symbol", u"symbol", sizeRule::address, T::symbolType, U::unifyas_unsigned, false,
           &D::symbolDeclaration),
      base(u"$symbolStringLiteral", u"string", sizeRule::address, T::stringType, U::unifyas_string, true,
           &D::symbolStringDeclaration),
      base(u"string8", u"string8", sizeRule::address, T::string8Type, U::unifyas_string8, false,
           &D::string8Declaration),
      base(u"char", u"char", sizeRule::two, T::characterType, U::unifyas_unsigned, false,
           &D::characterDeclaration),
      base(u"binary", u"binary", sizeRule::address, T::binaryType, U::unifyas_binary, false,
           &D::binaryDeclaration),
      base(u"binarynonatomic", u"binaryNonAtomic", sizeRule::address, T::binaryType, U::unifyas_binary, false,
           &D::binaryNonAtomicDeclaration),
      base(u"pointer", u"pointer", sizeRule::address, T::pointerType, U::unifyas_unsigned, false,
           &D::pointerDeclaration),
      base(u"handle", u"handle", sizeRule::address, T::handleType, U::unifyas_unsigned, false,
           &D::handleDeclaration),
      base(u"factdb", u"factdb", sizeRule::twoAddresses, T::factDbType, U::unifyas_unsigned, false,
           &D::factDbDeclaration),
      base(u"...", u"...", sizeRule::address, T::pointerType, U::unifyas_unsigned, false,
           &D::ellipsisDeclaration),
      numeric(u"$integerUnsignedLiteral", u"integer", u32(32), true, uns(0), intEx(2147483647, false),
              U::unifyas_unsigned, true, &D::integerUnsignedLiteralDeclaration),
      numeric(u"integer64", u"integer64", u32(64), true, intEx(int64Min, true), intEx(int64Max, false),
              U::unifyas_signed, false, &D::integer64Declaration),
      numeric(u"unsigned64", u"unsigned64", u32(64), true, uns(0), intEx(-1, false), U::unifyas_unsigned,
              false, &D::unsigned64Declaration),
      numeric(u"$integerUnsigned64Literal", u"integer64", u32(64), true, uns(0), intEx(int64Max, false),
              U::unifyas_unsigned, true, &D::integerUnsigned64LiteralDeclaration),
      base(u"any", u"any", sizeRule::twoAddresses, T::anyType, U::unifyas_unsigned, false, nullptr),
      integerNative,
      unsignedNative,
  };
}

const eTerm* valueTerm(const attrValue& v) {
  switch (v.form) {
  case attrValue::kind::novalue:
    return mkTerm::noterm();
  case attrValue::kind::uint32value:
  case attrValue::kind::unsvalue:
    // Both forms are never negative in the table, so the value is passed as unsigned.
    return integralConstant(v.integral, false);
  case attrValue::kind::intvalue_ex:
    return integralConstant(v.integral, v.isSigned);
  case attrValue::kind::floatvalue:
    break;
  }
  // The float case leaves the switch to get here, so the function ends in a return whatever the
  // form is.
  return floatConstant(v.real);
}

const eRange* rangeOf(const typeRow& row) {
  // A row without range still gets a range object, one with both bounds missing, so the type
  // expressions always receive one.
  if (!row.hasRange) return mk_eRange(mkTerm::noterm(), mkTerm::noterm());
  return mk_eRange(valueTerm(row.lower), valueTerm(row.upper));
}

const eTypeExpression* definingType(const typeRow& row) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  if (row.numeric) {
    // Among the numeric rows the unify kind separates floating point from integral types; there is
    // no other field for it.
    if (row.unify == U::unifyas_real) {
      // A real takes 8 bytes; real32 takes 4 from the start, so that sizes asked before the
      // domains' semantic (conditions of conditional compilation) are already right.
      eFloatTypeInfo* info = eFloatTypeInfo::_new(at);
      if (row.key == u"real32") info->sizeInBytes(4);
      // The bits entry holds decimal digits for these types, 16 for real and 7 for real32, and not
      // a width.
      return mkTypeExpression::floattype(info, nullptr, rangeOf(row), valueTerm(row.bits));
    }
    eIntegralTypeInfo* info = eIntegralTypeInfo::_new(at);
    // Marks the two types whose width was chosen by the target in typeDescriptors. The flag is set
    // whichever width was chosen.
    if (row.key == u"integernative" || row.key == u"unsignednative") info->isPlatformDependent(true);
    return mkTypeExpression::integraltype(info, nullptr, rangeOf(row), valueTerm(row.bits));
  }
  // Read from the target of the compilation and not from the machine the compiler runs on. With
  // 8-byte addresses string takes 8 bytes, factdb and any take 16, and char takes 2 on any target.
  const std::uint32_t address = compilerState::target().addressSizeInBytes();
  const std::uint32_t size = row.size == sizeRule::two       ? 2
                             : row.size == sizeRule::address ? address
                                                             : 2 * address;
  // A type of two addresses is aligned like a single one: with 8-byte addresses factdb has size 16
  // and alignment 8.
  const std::uint32_t alignment = row.size == sizeRule::two ? 2 : address;
  const eTypeExpression* baseType = mkTypeExpression::notypeexpression();
  if (row.key == u"symbol") {
    const eTypeName* name = typeNameRecord(u"string", u"string");
    // Binds the name directly to the declaration made a few rows earlier, so the base type of
    // symbol does not depend on a look-up by name.
    name->info->setDeclaration(state().facts.stringDeclaration);
    baseType = mkTypeExpression::typename_(name);
  }
  return mkTypeExpression::builtintype(
      mk_eTypeAttributes(minOrMax::max, baseType, row.unify, size, alignment, row.kind));
}

const eMemberDeclaration* addBaseType(const typeRow& row, eClassDeclarationScope* scope) {
  // The 0 is the number of type parameters; the list domain and the fact database carrier pass 1
  // in this place.
  eDomainInfo* info =
      eDomainInfo::_new(embeddedScopesBuilder::thecursor(), 0, row.key, scope, definingType(row));
  // Needed for the numeric types above all: their defining type does not carry the unify kind,
  // while a base type also has it among its attributes.
  info->unifyOperationKind(row.unify);
  if (row.compileTimeOnly) info->isCompileTimeType(true);
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::domain(info, memberName(row.key, row.display), {});
  // Entered in the scope here, but the fact is left to the caller, which alone knows the member of
  // the row.
  scope->addDomain(declaration);
  return declaration;
}

// An enumeration: its functors first (each entered as it is made), then the domain.
const eMemberDeclaration* addEnumeration(eClassDeclarationScope* scope, std::u16string_view key,
                                         std::u16string_view display,
                                         std::initializer_list<std::u16string_view> alternatives) {
  // The functors need their result type before the domain exists, so they refer to it by name.
  const eTypeExpression* result = builtInTypeName(key, display);
  std::vector<const eMemberDeclaration*> functors;
  // The order of the alternatives is kept in the compound type: false before true, and less,
  // equal, greater.
  for (std::u16string_view name : alternatives) functors.push_back(functor(scope, name, {}, result));
  const eTypeExpression* type = mkTypeExpression::compoundtype(
      mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors)), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new_compound(embeddedScopesBuilder::thecursor(), 0, display, scope, type,
                                                 static_cast<std::int32_t>(functors.size()));
  const eMemberDeclaration* declaration = mkMemberDeclaration::domain(info, memberName(key, display), {});
  // The domain is returned without being entered in the scope; the caller first keeps it as a fact
  // and then adds it.
  return declaration;
}

void addListDomain(eClassDeclarationScope* scope) {
  // This one type variable is used for the element type, for the list type and as the parameter of
  // the domain, which ties the three together.
  const eTypeVariable* a = localTypeVariable(u"A");
  const eTypeExpression* element = typeVariableExpr(a);
  const eTypeExpression* list = listOf(element);
  const eMemberDeclaration* nil = functor(scope, u"[]", {}, list);
  // A cell holds an element and the rest of the list, so a list of 1 and 2 is a cell of 1 and a
  // cell of 2 that ends in the empty list.
  const eTypeExpression* consArguments[] = {element, list};
  const eMemberDeclaration* cons = functor(scope, u"|", consArguments, list);
  // The cell stands before the empty list here, although the functor of the empty list was made
  // first.
  const eTypeExpression* type =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({cons, nil}), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new_compound(embeddedScopesBuilder::thecursor(), 1, u"*", scope, type, 2);
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::domain(info, memberName(u"*", u"*"), mkList<eTypeVariable>({a}));
  // The list domain is already known through the facts when the scope receives it.
  state().facts.listDeclaration = declaration;
  factsChanged();
  scope->addDomain(declaration);
}

} // namespace

void addBuiltInTypes(eClassDeclarationScope* scope) {
  builtInDeclarations& facts = state().facts;
  // The choice of the native rows is made anew at each call, so a build follows the target that is
  // set at that time.
  for (const typeRow& row : typeDescriptors(compilerState::target().isNativeIntegerSameAsInteger())) {
    const eMemberDeclaration* declaration = addBaseType(row, scope);
    // Stored before the next row is handled, which is what lets symbol find the declaration of
    // string. The row of any has no member to fill.
    if (row.fact) facts.*row.fact = declaration;
    factsChanged();
  }
  addListDomain(scope);
  addEmptyTypeLib(scope);
  facts.booleanDeclaration = addEnumeration(scope, u"boolean", u"boolean", {u"false", u"true"});
  scope->addDomain(facts.booleanDeclaration);
  facts.compareResultDeclaration =
      addEnumeration(scope, u"compareresult", u"compareResult", {u"less", u"equal", u"greater"});
  scope->addDomain(facts.compareResultDeclaration);
  facts.inline_1_Declaration =
      createInlineDomain(embeddedScopesBuilder::_mk_InlineDomainOrFunctorName(1), scope, 1);
  // One call covers the three facts set since the list domain: boolean, compareResult and the
  // inline domain of size 1.
  factsChanged();
}

void addInternalFactDBDomain(const eTypeExpression* argument, const eTypeName* resultName,
                             eClassDeclarationScope* scope) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  eArrowTypeInfo* arrowInfo =
      eArrowTypeInfo::_new(at, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_nocall);
  arrowInfo->originalArity(1);
  // The functor maps its argument to the carrier applied to that same argument, so the result type
  // still tells which fact database it belongs to.
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrowInfo, eTypeExpressionList::_fixed(mkList<eTypeExpression>({argument})),
      mkEllipsisType::noellipsis(),
      mkTypeExpression::typeapplication(resultName, mkList<eTypeExpression>({argument})),
      mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at)));
  eFunctorInfo* functorInfo = eFunctorInfo::_new(at, 1, u"factDB$_functor", scope, type);
  const eMemberDeclaration* functorDeclaration =
      mkMemberDeclaration::functor(functorInfo, memberName(u"factdb$_functor", u"factDB$_functor"));
  // The functor enters the scope as a member of its own, before the domain that lists it as its
  // single alternative.
  addMember(scope, functorDeclaration);
  const eTypeExpression* compound =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functorDeclaration}), mkTerm::noterm());
  eDomainInfo* info = eDomainInfo::_new_compound(at, 1, u"factDB$", scope, compound, 1);
  info->isCompileTimeType(true);
  // A new type variable with the key and display form that addFactOperations gives to the variable
  // it passes as argument; the two spellings have to be kept alike.
  const eTypeVariable* parameter =
      mkTypeVariable::name(eTypeVariableInfo::_new(at), keyName(u"factdb", u"FactDB"), false);
  scope->addDomain(mkMemberDeclaration::domain(info, memberName(u"factdb$", u"factDB$"),
                                               mkList<eTypeVariable>({parameter})));
}

} // namespace cvx::compiler::eTree::builtIn::groups
