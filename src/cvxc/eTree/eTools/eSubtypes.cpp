// Subtype table, literal super kinds and immediate super types. Enumerations stop as soon as the
// receiver says so; the type names they make are new, at the position of the type asked about.
#include "cvxc/eTree/eTools/eSubtypes.h"

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/treeServices.h"

#include <array>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

using K = typeKind;

// Keeps a table of the basic kinds that lie above each basic kind and combines it with
// declarations to list the super types of a type expression. The listing goes from the declared
// super type to those of an object type's scope, then to the kind table and last to the literal
// domains. Its helpers return false once the receiver stops, and each caller must pass that on at
// once. Kind queries read the table directly, while the full subtype test goes to a tree service
// when one is given.
struct subtypeRow {
  typeKind sub;
  std::span<const typeKind> supers;
};

// A lookup reads one row and does not follow the supers into their own rows. That is why real is
// listed here and for integer directly, although integer64 also leads to it.
constexpr typeKind integerUnsignedSupers[] = {K::integerkind,        K::unsignedkind,  K::integernativekind,
                                              K::unsignednativekind, K::integer64kind, K::unsigned64kind,
                                              K::real32kind,         K::realkind};
constexpr typeKind integerSupers[] = {K::integernativekind, K::integer64kind, K::real32kind, K::realkind};
// The native kinds lead to real but not to real32, unlike integer and unsigned.
constexpr typeKind integerNativeSupers[] = {K::integer64kind, K::realkind};
constexpr typeKind unsignedSupers[] = {K::unsignednativekind, K::unsigned64kind, K::real32kind, K::realkind};
constexpr typeKind unsignedNativeSupers[] = {K::unsigned64kind, K::realkind};
constexpr typeKind symbolSupers[] = {K::stringkind};
constexpr typeKind realOnly[] = {K::realkind};
constexpr typeKind integerUnsigned64Supers[] = {K::integer64kind, K::unsigned64kind};

// The size must match the number of rows: a larger one would leave zero-filled rows at the end.
// The first row with the kind wins, so a kind may have only one. The spans point to the constant
// arrays above, so they stay valid after a lookup returns them.
constexpr std::array<subtypeRow, 10> subtypeRows{{
    {K::integerunsignedkind, integerUnsignedSupers},
    {K::integerkind, integerSupers},
    {K::integernativekind, integerNativeSupers},
    {K::unsignedkind, unsignedSupers},
    {K::unsignednativekind, unsignedNativeSupers},
    {K::symbolkind, symbolSupers},
    {K::integer64kind, realOnly},
    {K::unsigned64kind, realOnly},
    {K::real32kind, realOnly},
    {K::integerunsigned64kind, integerUnsigned64Supers},
}};

bool isDomain(const eTypeExpression* type, const eMemberDeclaration* declaration) {
  if (!declaration || !is<eTypeExpression::typename_>(type)) return false;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  // Compares the information by address, so every type name that resolves to the declaration
  // matches, wherever it is written. An undeclared name is turned away before its domain
  // information is asked for.
  return name->info && name->info->isDeclared() && name->info->domainInfo() == declaration->info;
}

// Yields one new type name of the declaration (when known); false when the receiver stops.
bool yieldTypeName(const eMemberDeclaration* declaration, const cursor& position,
                   eYield<const eTypeExpression*> yield) {
  return !declaration || yield(eTools::_mk_typeName(declaration, position));
}

bool yieldUnique(const eTypeExpression* type, eYield<const eTypeExpression*> yield) {
  const eTypeExpression* unique = _tryGetUniqueImmediateSuperType(type);
  // Having no such super type is not a stop, so the enumeration goes on.
  return !unique || yield(unique);
}

// Yields one name per kind in the row, in row order: a type of integerkind gives integerNative,
// integer64, real32 and real. Kinds without a known declaration are skipped.
bool yieldKindTable(const eTypeExpression* type, const cursor& position,
                    eYield<const eTypeExpression*> yield) {
  for (typeKind super : subtype_table(_getTypeKind(type)))
    if (!yieldTypeName(_tryGetBasicType(super), position, yield)) return false;
  return true;
}

bool yieldLiterals(const eTypeExpression* type, const cursor& position,
                   eYield<const eTypeExpression*> yield) {
  const basicDeclarations& d = currentBasicDeclarations();
  if (isDomain(type, d.integerUnsignedLiteralDeclaration) &&
      !yieldTypeName(d.integerDeclaration, position, yield))
    return false;
  if (isDomain(type, d.integerUnsigned64LiteralDeclaration) &&
      !yieldTypeName(d.integer64Declaration, position, yield))
    return false;
  // This literal domain has two supers; string is offered first, so a receiver that stops at its
  // first match prefers it.
  if (isDomain(type, d.symbolStringDeclaration)) {
    if (!yieldTypeName(d.stringDeclaration, position, yield)) return false;
    if (!yieldTypeName(d.symbolDeclaration, position, yield)) return false;
  }
  return true;
}

// Whether the enumeration went on to its end (false: the receiver stopped it).
bool immediateSuperTypes(const eTypeExpression* type, eYield<const eTypeExpression*> yield);

bool yieldObjectSupers(const eTypeExpression* objectType, eYield<const eTypeExpression*> yield) {
  const auto& object = as<eTypeExpression::objecttype>(objectType);
  eScopeSupport* support = object.scope ? object.scope->_scopeSupport() : nullptr;
  // An object type without a scope or support has no supers to offer, which counts as reaching the
  // end.
  if (!support) return true;
  // Holds the receiver's last answer, because the result has to be known after the support has
  // returned. It stays true when there are no supers.
  bool goOn = true;
  support->_getImmediateSuperType_nd(object.parameters, [&](const eTypeExpression* super) {
    goOn = yield(super);
    return goOn;
  });
  return goOn;
}

bool immediateSuperTypes(const eTypeExpression* type, eYield<const eTypeExpression*> yield) {
  // Taken from the outer type before any branch, so the names made from the tables below carry its
  // position.
  const cursor position = eTools::_getCursor_eTypeExpression(type);
  if (is<eTypeExpression::boxtype>(type)) {
    // A box offers the supers of its content first. The next step looks through the box as well,
    // so a receiver can be given the same super type twice.
    if (!immediateSuperTypes(as<eTypeExpression::boxtype>(type).type, yield)) return false;
    if (!yieldUnique(type, yield)) return false;
  } else if (is<eTypeExpression::typename_>(type)) {
    if (!yieldUnique(type, yield)) return false;
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    if (name->info && name->info->isDeclared()) {
      // A name may stand for an object type; then the supers found through that object's scope
      // belong to the name too.
      const eTypeExpression* domainType = name->info->domainInfo()->_getType();
      if (is<eTypeExpression::objecttype>(domainType) && !yieldObjectSupers(domainType, yield)) return false;
    }
  } else if (is<eTypeExpression::objecttype>(type)) {
    if (!yieldUnique(type, yield)) return false;
    if (!yieldObjectSupers(type, yield)) return false;
  } else if (!yieldUnique(type, yield)) {
    return false;
  }
  // If the receiver stops within the kind table, the literal domains are not visited.
  return yieldKindTable(type, position, yield) && yieldLiterals(type, position, yield);
}

} // namespace

std::span<const typeKind> subtype_table(typeKind sub) {
  for (const subtypeRow& row : subtypeRows)
    if (row.sub == sub) return row.supers;
  // A kind without a row, such as string, has no supers; the empty span lets callers loop without
  // a test.
  return {};
}

bool subtype_table(typeKind sub, typeKind super) {
  for (typeKind k : subtype_table(sub))
    if (k == super) return true;
  return false;
}

// No row lists its own kind, so equality is added here. Symbol to string is true, string to symbol
// false.
bool isSubtype_kind(typeKind sub, typeKind super) {
  return sub == super || subtype_table(sub, super);
}

// The literal's own kind is accepted. So is integerunsigned64, which the table row of
// integerunsigned does not list, so subtype_table cannot replace this test.
bool isIntegerUnsignedLiteral_superKind(typeKind kind) {
  switch (kind) {
  case K::integerunsignedkind:
  case K::integerkind:
  case K::unsignedkind:
  case K::integernativekind:
  case K::unsignednativekind:
  case K::integerunsigned64kind:
  case K::integer64kind:
  case K::unsigned64kind:
  case K::realkind:
  case K::real32kind:
    return true;
  default:
    return false;
  }
}

// Narrower than the test for the smaller literal: integer, unsigned, their native kinds and real32
// are refused.
bool isIntegerUnsigned64Literal_superKind(typeKind kind) {
  return kind == K::integerunsigned64kind || kind == K::integer64kind || kind == K::unsigned64kind ||
         kind == K::realkind;
}

bool isSymbolStringLiteral_superKind(typeKind kind) {
  return kind == K::stringkind || kind == K::symbolkind;
}

// Turns a declared super type into a plain type name: a name is returned as it is, an integral or
// float type gives a name of its base, and one without a base, like any other form, gives nullptr.
const eTypeExpression* _tryGetUniqueImmediateSuperType1(const eTypeExpression* type) {
  if (is<eTypeExpression::typename_>(type)) return type;
  const eTypeName* base = nullptr;
  if (is<eTypeExpression::integraltype>(type)) base = as<eTypeExpression::integraltype>(type).base;
  if (is<eTypeExpression::floattype>(type)) base = as<eTypeExpression::floattype>(type).base;
  return base ? mkTypeExpression::typename_(base) : nullptr;
}

const eTypeExpression* _tryGetUniqueImmediateSuperType(const eTypeExpression* type) {
  // The loop peels wrappers until it meets a name. The bound makes it end on a chain that never
  // does, and the answer is then nullptr, as for a type without a super type.
  for (std::uint32_t step = 0; step < 4096; ++step) {
    if (is<eTypeExpression::boxtype>(type)) {
      type = as<eTypeExpression::boxtype>(type).type;
      continue;
    }
    if (is<eTypeExpression::typename_>(type)) {
      const eTypeName* name = as<eTypeExpression::typename_>(type).name;
      if (!name->info || !name->info->isDeclared()) return nullptr;
      const eTypeExpression* super = name->info->domainInfo()->_tryGetSuperType();
      return super ? _tryGetUniqueImmediateSuperType1(super) : nullptr;
    }
    if (is<eTypeExpression::typeapplication>(type)) {
      const auto& application = as<eTypeExpression::typeapplication>(type);
      // Only an inline type name with exactly one parameter is transparent, and that parameter
      // takes its place. The size test also guards the access to parameters[0].
      if (application.parameters.size() != 1 || !_isInlineTypeName(application.name)) return nullptr;
      type = application.parameters[0];
      continue;
    }
    return nullptr;
  }
  return nullptr;
}

// The result is dropped, since the receiver knows itself whether it stopped the enumeration.
void _getImmediateSuperType_nd(const eTypeExpression* type, eYield<const eTypeExpression*> yield) {
  immediateSuperTypes(type, yield);
}

namespace {
bool structurallyEqual(const eTypeExpression* sub, const eTypeExpression* super) {
  return eTools::isEqual_eTypeExpression(sub, super);
}
} // namespace

bool isSubtype(const eTypeExpression* sub, const eTypeExpression* super) {
  // Read at each call, so a service given later takes effect at once. Without one, only
  // structurally equal types are subtypes; neither the kind table nor declared supers are
  // consulted.
  const subtypeTest given = servicesInForce().isSubtype;
  return given ? given(sub, super) : structurallyEqual(sub, super);
}

} // namespace cvx::compiler::eTree::eTypeTools
