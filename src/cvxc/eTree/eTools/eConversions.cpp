// Conversion rules. The kind-level rules are constant tables; the type-level ones add numeric
// representations, inline counts, object types and declared super types.
#include "cvxc/eTree/eTools/eConversions.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <algorithm>
#include <array>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

using K = typeKind;

// Membership works both ways: a kind listed here converts to each other kind in the list. The char
// kind is absent, so no kind rule lets a char become an integer.
constexpr typeKind integralClass[] = {K::integerunsignedkind, K::integerkind,        K::integernativekind,
                                      K::unsignedkind,        K::unsignednativekind, K::integerunsigned64kind,
                                      K::integer64kind,       K::unsigned64kind};
constexpr typeKind textClass[] = {K::stringkind, K::symbolkind};
// Sources only, so the direction matters: an integer kind may become a real, but no table lets a
// real become an integer.
constexpr typeKind toReal[] = {K::integerunsignedkind, K::integerkind,        K::integernativekind,
                               K::unsignedkind,        K::unsignednativekind, K::integerunsigned64kind,
                               K::integer64kind,       K::unsigned64kind,     K::real32kind};
// Together with the real32 entry in the list above, the realkind entry lets the two real kinds
// convert both ways. The two native kinds are not listed, so by kind they reach real but not
// real32.
constexpr typeKind toReal32[] = {
    K::integerunsignedkind, K::integerkind,    K::unsignedkind, K::integerunsigned64kind,
    K::integer64kind,       K::unsigned64kind, K::realkind};
// One way as well: by kind, a pointer converts to nothing but a pointer.
constexpr typeKind toPointer[] = {K::stringkind, K::symbolkind,          K::string8kind,
                                  K::binarykind, K::binarynonatomickind, K::objectkind};

constexpr bool contains(std::span<const typeKind> kinds, typeKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The spans view the constant arrays above, so they stay valid after the return. A target without
// a list gets an empty span, in which no source is found.
constexpr std::span<const typeKind> additionalSources(typeKind target) {
  switch (target) {
  case K::realkind:
    return toReal;
  case K::real32kind:
    return toReal32;
  case K::pointerkind:
    return toPointer;
  default:
    return {};
  }
}

// Compares information objects by identity. A null declaration, or a type that names no domain,
// gives false.
bool isDomainOf(const eTypeExpression* type, const eMemberDeclaration* declaration) {
  eDomainInfo* domain = _tryGetNamedDomainInfo(type);
  return declaration && domain && declaration->info == domain;
}

bool isAnyIntegerUnsignedLiteral(const eTypeExpression* type) {
  std::optional<typeKind> kind = _isBasicType(type);
  return kind && (*kind == K::integerunsignedkind || *kind == K::integerunsigned64kind);
}

// Two resolved type names are the same when they name the same domain: each written name has
// an information object of its own, but what it stands for is the declaration it was resolved
// to. Unresolved names are the same only as the same node information and name.
bool sameTypeName(const eTypeName* a, const eTypeName* b) {
  if (a == b) return true;
  // If only one of the two is declared, the information objects differ and the last test answers
  // false.
  if (a->info && b->info && a->info->isDeclared() && b->info->isDeclared())
    return a->info->domainInfo() == b->info->domainInfo();
  return a->info == b->info && a->name.symbol == b->name.symbol;
}

// The same term: equal functors and arguments, information objects compared by identity.
bool sameTerm(const eTypeExpression* a, const eTypeExpression* b) {
  // The bound limits how many nested boxes are unwrapped, one per step. Type parameters are
  // compared by recursion, and each such call starts its own count.
  for (std::uint32_t step = 0; step < 4096; ++step) {
    if (a == b) return true;
    if (a->kind != b->kind) return false;
    using T = eTypeExpression::Kind;
    switch (static_cast<T>(a->kind)) {
    case T::notypeexpression:
      return true;
    case T::typename_:
      return sameTypeName(as<eTypeExpression::typename_>(a).name, as<eTypeExpression::typename_>(b).name);
    case T::boxtype:
      // Step into both boxes and go round again, so that nested boxes use no machine stack.
      a = as<eTypeExpression::boxtype>(a).type;
      b = as<eTypeExpression::boxtype>(b).type;
      continue;
    case T::typeapplication: {
      const auto& x = as<eTypeExpression::typeapplication>(a);
      const auto& y = as<eTypeExpression::typeapplication>(b);
      // The parameter counts must agree before the loop, which indexes both lists with one
      // counter.
      if (!sameTypeName(x.name, y.name) || x.parameters.size() != y.parameters.size()) return false;
      for (std::uint32_t i = 0; i < x.parameters.size(); ++i)
        if (!sameTerm(x.parameters[i], y.parameters[i])) return false;
      return true;
    }
    case T::typemetavariable:
      return as<eTypeExpression::typemetavariable>(a).info == as<eTypeExpression::typemetavariable>(b).info;
    // Other kinds are the same only when they are the same node, tested at the top of the loop.
    // Two separate object type nodes end here with false, and isConversionNeeded compares them
    // later by scope and parameters.
    default:
      return false;
    }
  }
  // Reached only when the bound runs out. The answer "not the same" makes isConversionNeeded go on
  // to its other rules instead of skipping the conversion.
  return false;
}

} // namespace

eDomainInfo* _tryGetUnionDomainInfo_byType(const eTypeExpression* type) {
  // The recursion also passes through an inline type whose element type is itself inline.
  if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(type))
    return _tryGetUnionDomainInfo_byType(inlined->elementType);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  if (!member || !is<eMemberDeclaration::domain>(member)) return nullptr;
  auto* domain = dynamic_cast<eDomainInfo*>(member->info);
  return domain && domain->isFunctorlessUnion() ? domain : nullptr;
}

bool isComponentOfUnion(const eTypeExpression* source, const eTypeExpression* target) {
  const eDomainInfo* unionDomain = _tryGetUnionDomainInfo_byType(target);
  if (!unionDomain) return false;
  const eDomainInfo* component = _tryGetTypeBaseDomainInfo(source);
  // The link is compared by identity with the target's domain, so only a component linked directly
  // to this union counts, not a component of one of its components.
  return component && component->unionSelfDomainLinkOpt() == unionDomain;
}

// The text class is offered only if the receiver returned true for the integral class; false ends
// the enumeration.
void _getConversionClass_nd(eYield<std::span<const typeKind>> yield) {
  if (yield(integralClass)) yield(textClass);
}

namespace {

constexpr bool convertAllowedByRules(typeKind source, typeKind target) {
  // Two types of the other kind may have nothing in common, so equal kinds prove nothing there;
  // isConvertAllowed decides such pairs by the universal type and union rules.
  if (source == target && source != K::otherkind) return true;
  if (contains(additionalSources(target), source)) return true;
  return (contains(integralClass, source) && contains(integralClass, target)) ||
         (contains(textClass, source) && contains(textClass, target));
}

// The rules above as a matrix indexed by source and target kind, made when the program is built.
using kindMatrix = std::array<std::array<bool, typeKindCount>, typeKindCount>;
constexpr kindMatrix allowedMatrix = [] {
  kindMatrix m{};
  // Kinds are numbered from 1 and the matrix from 0, hence the + 1 here and the matching - 1 in
  // isConvertAllowed_kind. Both must change together.
  for (std::uint32_t s = 0; s < typeKindCount; ++s)
    for (std::uint32_t t = 0; t < typeKindCount; ++t)
      m[s][t] = convertAllowedByRules(static_cast<typeKind>(s + 1), static_cast<typeKind>(t + 1));
  return m;
}();

} // namespace

bool isConvertAllowed_kind(typeKind source, typeKind target) {
  // The subtraction is unsigned: a kind of 0 wraps to 4294967295 and fails the bounds test below,
  // so the matrix is never read outside its range.
  const auto s = static_cast<std::uint32_t>(source) - 1;
  const auto t = static_cast<std::uint32_t>(target) - 1;
  return s < typeKindCount && t < typeKindCount && allowedMatrix[s][t];
}

bool isConvertAllowed(const eTypeExpression* source, const eTypeExpression* target) {
  const typeKind sourceKind = _getTypeKind(source);
  const typeKind targetKind = _getTypeKind(target);
  // The matrix answers from the kinds alone; the tests that must look into the types come only
  // after it says no.
  if (isConvertAllowed_kind(sourceKind, targetKind)) return true;
  // The universal type is of the other kind: a type of any other kind is never universal.
  if ((sourceKind == K::otherkind && is_UniversalType(source)) ||
      (targetKind == K::otherkind && is_UniversalType(target)))
    return true;
  return isComponentOfUnion(source, target);
}

bool isConversionNotNeeded_numericProperties(basicTypes::unifyOperationKind sourceKind,
                                             const eDomainInfo::numericProperties& source,
                                             const eDomainInfo::numericProperties& target) {
  using P = eDomainInfo::numericProperties::Kind;
  if (source.kind != target.kind) return false;
  if (source.kind == P::floatproperties)
    return source.sizeInBytes == target.sizeInBytes && target.floatMin <= source.floatMin &&
           source.floatMax <= target.floatMax;
  // The source range must lie within the target's at the same bit size. With equal sizes, 1..10
  // into 0..100 passes (1 >= 0 and 100 >= 10), while 0..100 into 1..10 fails at 0 >= 1.
  return source.bitSize == target.bitSize &&
         compileTimeIntSupport::isGreaterOrEqual(sourceKind, source.integralMin.value,
                                                 target.integralMin.value) &&
         compileTimeIntSupport::isGreaterOrEqual(sourceKind, target.integralMax.value,
                                                 source.integralMax.value);
}

bool isConversionNeeded_inline(const eTypeExpression* source, const eTypeExpression* target) {
  // Holds in either direction: one type is an inline application of the other.
  if (isInlineApplicationOfType(source, target) || isInlineApplicationOfType(target, source)) return true;
  std::optional<inlinedTypeInfo> a = tryGetInlinedTypeInfo(source);
  std::optional<inlinedTypeInfo> b = tryGetInlinedTypeInfo(target);
  // Elements that agree but counts that differ, such as 4 and 8, need a conversion. False only
  // means that this rule does not apply, and the caller goes on.
  return a && b && equalTypesOrBothStrings(a->elementType, b->elementType) && a->count != b->count;
}

bool isConversionNotNeeded_ifSameObjectTypes(const eTypeExpression* source, const eTypeExpression* target) {
  if (!is<eTypeExpression::objecttype>(source) || !is<eTypeExpression::objecttype>(target)) return false;
  const auto& a = as<eTypeExpression::objecttype>(source);
  const auto& b = as<eTypeExpression::objecttype>(target);
  // Scopes are compared by identity, then the parameters pairwise in order.
  if (a.scope != b.scope || a.parameters.size() != b.parameters.size()) return false;
  for (std::uint32_t i = 0; i < a.parameters.size(); ++i)
    if (!eTools::isEqual_eTypeExpression(a.parameters[i], b.parameters[i])) return false;
  return true;
}

bool isNotConversionNeeded_kind(typeKind source, typeKind target) {
  if (source == target) {
    // For numeric and object kinds an equal kind does not settle the matter, since ranges or
    // scopes may still differ. isConversionNeeded accepts the matching cases beforehand, so pairs
    // that get here need work.
    switch (source) {
    case K::integerkind:
    case K::unsignedkind:
    case K::integernativekind:
    case K::unsignednativekind:
    case K::integer64kind:
    case K::unsigned64kind:
    case K::realkind:
    case K::real32kind:
    case K::objectkind:
      return false;
    default:
      return true;
    }
  }
  // Only in this direction: a string to a symbol falls through to the next line and gives false.
  if (source == K::symbolkind && target == K::stringkind) return true;
  if (target != K::pointerkind) return false;
  // The listed kinds need work to become a pointer; any other source, for example a string, is
  // taken as it is.
  switch (source) {
  case K::charkind:
  case K::integerkind:
  case K::unsignedkind:
  case K::integer64kind:
  case K::unsigned64kind:
  case K::realkind:
  case K::real32kind:
    return false;
  default:
    return true;
  }
}

bool isConversionNeeded(const eTypeExpression* source, const eTypeExpression* target) {
  // Accelerate the pair of arrow types (a predicate value passed where a predicate type is
  // expected, asked for at every such argument): neither names a domain, so neither has a numeric
  // representation or an inline count, and both are of the other kind, which needs no conversion.
  if (is<eTypeExpression::arrowtype>(source) && is<eTypeExpression::arrowtype>(target)) return false;
  if (sameTerm(source, target)) return false;
  std::optional<numericTypeProperties> a = tryGetNumericTypeProperties(source);
  // The target is looked up only when the source has a numeric representation, as the rule needs
  // both.
  std::optional<numericTypeProperties> b = a ? tryGetNumericTypeProperties(target) : std::nullopt;
  // Only a fit ends the search here. If 0..100 goes into 1..10, control falls through, and two
  // types of the integer kind then end as needing a conversion at the last line.
  if (a && b && isConversionNotNeeded_numericProperties(a->unifyKind, *a->properties, *b->properties))
    return false;
  // Must precede the kind rule, which sees no counts and could pass two inline types of one kind
  // but different lengths.
  if (isConversionNeeded_inline(source, target)) return true;
  if (isConversionNotNeeded_ifSameObjectTypes(source, target)) return false;
  return !isNotConversionNeeded_kind(_getTypeKind(source), _getTypeKind(target));
}

// A formal name (a result's or argument's name around its type) does not change the type: a box
// named "Distance" is still a box, and a value moved between it and an unnamed box of the same
// content stays boxed.
namespace {
const eTypeExpression* withoutFormalName(const eTypeExpression* type) {
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  return type;
}
} // namespace

const eTypeExpression* isBoxChild(const eTypeExpression* source, const eTypeExpression* target) {
  source = withoutFormalName(source);
  target = withoutFormalName(target);
  // If both sides are boxes, or the target is none, there is nothing to box.
  if (!is<eTypeExpression::boxtype>(target) || is<eTypeExpression::boxtype>(source)) return nullptr;
  const eTypeExpression* inner = eTools::_getEffectiveType(as<eTypeExpression::boxtype>(target).type);
  // A box of any other content gives nullptr, which leaves the pair to isConversionNeeded in
  // needsBoxConv.
  return isNumericType_withSizeGreaterThanDWORD(inner) ? inner : nullptr;
}

bool needsBoxConv(const eTypeExpression* source, const eTypeExpression* target) {
  // The first test finds boxing and the second, with the arguments swapped, unboxing.
  return isBoxChild(source, target) || isBoxChild(target, source) || isConversionNeeded(source, target);
}

bool isBoxNeeded(const eTypeExpression* type) {
  // These types carry no numeric size to test, so they are answered before the size check.
  if (is<eTypeExpression::notypeexpression>(type) || is<eTypeExpression::typevariable>(type) ||
      is<eTypeExpression::typemetavariable>(type))
    return true;
  return isNumericType_withSizeGreaterThanDWORD(type);
}

bool isSuperfluousConversion(const eTypeExpression* source, const eTypeExpression* target,
                             const eTerm* convertedTerm) {
  if (eTools::isEqual_eTypeExpression(source, target)) return true;
  const eTypeExpression* sourceSuper = _tryGetUniqueImmediateSuperType(source);
  const eTypeExpression* targetSuper = _tryGetUniqueImmediateSuperType(target);
  // A conversion up to the immediate super type adds nothing. Only one level is examined, so a
  // super type further up is not recognised here.
  if (sourceSuper && eTools::isEqual_eTypeExpression(sourceSuper, target)) return true;
  // Going down to a subtype, or across between two subtypes of one super type, is kept. These
  // exits come before the synonym and literal rules, which therefore cannot override them.
  if (targetSuper && eTools::isEqual_eTypeExpression(source, targetSuper)) return false;
  if (sourceSuper && targetSuper && eTools::isEqual_eTypeExpression(sourceSuper, targetSuper)) return false;
  if (eDomainInfo* domain = _tryGetNamedDomainInfo(target))
    if (const eTypeExpression* synonym = domain->_tryGetSynonymType();
        synonym && eTools::isEqual_eTypeExpression(source, synonym))
      return true;
  if (isAnyIntegerUnsignedLiteral(source) && is_IntegralType(target)) {
    std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(target);
    // The value may come from a literal or from a constant's name, and reading a named constant
    // marks it as used. Without a term there is no value, and this rule does not apply.
    const eLiteral* value = convertedTerm ? eTools::_tryGetConstantValue_eTerm(convertedTerm) : nullptr;
    // For a target range of 1..10, a literal 5 makes the conversion superfluous, while 50 does not
    // and falls to the last rule.
    if (numeric && value && isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, value))
      return true;
  }
  return isDomainOf(source, currentBasicDeclarations().symbolStringDeclaration) &&
         (is_StringType(target) || is_SymbolType(target));
}

} // namespace cvx::compiler::eTree::eTypeTools
