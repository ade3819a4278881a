// Basic type queries: named domains, base domains, numeric properties and inline types.
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTools/typeTextPrinter.h"

namespace cvx::compiler::eTree::eTypeTools {
namespace {

// Meta-variable chains are followed in a loop; a bound on the steps ends a cyclic binding.
constexpr std::uint32_t maxSteps = 1u << 24;

// Folds three cases into one null result: no name, a name without information, and a name not yet
// declared. Callers below need a single test before they use the domain.
eDomainInfo* declaredDomain(const eTypeName* name) {
  return name && name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
}

} // namespace

eDomainInfo* _tryGetNamedDomainInfo(const eTypeExpression* type) {
  // Boxes are looked through but type-library wrappers are not, so a named type inside a
  // typelibtype gives null. A bound meta-variable is followed to its binding; an unbound one gives
  // null.
  type = _beneathWrappers(type, {.boxes = true});
  if (is<eTypeExpression::typename_>(type)) return declaredDomain(as<eTypeExpression::typename_>(type).name);
  // An application answers with the domain of the name that is applied, not with that of a
  // parameter.
  if (is<eTypeExpression::typeapplication>(type))
    return declaredDomain(as<eTypeExpression::typeapplication>(type).name);
  return nullptr;
}

namespace {
eDomainInfo* compute_getInfoOfBaseDomain(eDomainInfo* domain) {
  eDomainInfo* start = domain;
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    // The supertype goes before the synonym type. If A is a synonym of B and B has supertype C,
    // which names no further domain, the walk goes A, B, C and returns C.
    const eTypeExpression* next = domain->_tryGetSuperType();
    if (!next) next = domain->_tryGetSynonymType();
    eDomainInfo* named = next ? _tryGetNamedDomainInfo(next) : nullptr;
    // The walk ends at a domain that leads to no named domain, to itself, or back to the start.
    // For A naming B and B naming A, a start at A returns B, so the result of such a ring depends
    // on where it was entered.
    if (!named || named == domain || named == start) return domain;
    domain = named;
  }
  return domain;
}
typeAnswers::memo<eDomainInfo*> baseDomains;
} // namespace

eDomainInfo* _getInfoOfBaseDomain(eDomainInfo* domain) {
  // Accelerate the common case before the remembered answers: a domain that names no other
  // domain is its own base.
  if (!domain->_tryGetSuperType() && !domain->_tryGetSynonymType()) return domain;
  return baseDomains(domain, [&] { return compute_getInfoOfBaseDomain(domain); });
}

namespace {
std::optional<numericTypeProperties> computeTryGetNumericTypeProperties(const eTypeExpression* type) {
  eDomainInfo* named = _tryGetNamedDomainInfo(type);
  if (!named) return std::nullopt;
  // Properties and unify kind are both read from the base domain, so a synonym or subtype of a
  // numeric domain answers like that domain, and the pair fits together. The result holds a
  // pointer to the domain's own properties, not a copy.
  eDomainInfo* base = _getInfoOfBaseDomain(named);
  const eDomainInfo::numericProperties* properties = base->_tryGetNumericProperties();
  if (!properties) return std::nullopt;
  return numericTypeProperties{properties, base->unifyOperationKind()};
}
// An answer depends on what the meta-variables in the type are bound to at the time. Code that
// changes a binding must therefore drop the remembered answers, as tryBind does with
// typeAnswers::forgetAll.
typeAnswers::memo<std::optional<numericTypeProperties>> numericProperties;
} // namespace

std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression* type) {
  return numericProperties(type, [&] { return computeTryGetNumericTypeProperties(type); });
}

std::optional<std::uint32_t> _tryGetInlinedTypeSize_eTypeName(const eTypeName* name) {
  eDomainInfo* domain = declaredDomain(name);
  if (!domain || !domain->isInline()) return std::nullopt;
  // The size is a number of elements, not of bytes.
  return domain->inlinedSizeInTypeElements();
}

std::optional<inlinedTypeInfo> tryGetInlinedTypeInfo(const eTypeExpression* type) {
  // Called without the box option, so a boxed inline type is not taken for an inline type.
  type = _beneathWrappers(type);
  if (!is<eTypeExpression::typeapplication>(type)) return std::nullopt;
  const auto& application = as<eTypeExpression::typeapplication>(type);
  if (application.parameters.size() != 1) return std::nullopt;
  std::optional<std::uint32_t> count = _tryGetInlinedTypeSize_eTypeName(application.name);
  if (!count) return std::nullopt;
  // The element type is handed on as written; it may itself be a meta-variable or another wrapper
  // that the caller has to look through.
  return inlinedTypeInfo{application.parameters[0], *count};
}

// Formally named types and bound meta-variables are looked through in every case, boxes and
// type-library types on request. For a formally named box of T the default result is the box, with
// boxes set it is T. The argument must not be null.
const eTypeExpression* _beneathWrappers(const eTypeExpression* type, typeWrappers also) {
  using K = eTypeExpression::Kind;
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    switch (static_cast<K>(type->kind)) {
    case K::formallynamedtype:
      type = as<eTypeExpression::formallynamedtype>(type).type;
      continue;
    case K::boxtype:
      if (!also.boxes) return type;
      type = as<eTypeExpression::boxtype>(type).type;
      continue;
    case K::typelibtype:
      if (!also.typeLibrary) return type;
      type = as<eTypeExpression::typelibtype>(type).type;
      continue;
    case K::typemetavariable: {
      const eTypeMetaVariableInfo* meta = as<eTypeExpression::typemetavariable>(type).info;
      // The option chooses which query reads the binding. If that query gives null, the
      // meta-variable itself is the result, so callers must expect one here.
      const eTypeExpression* bound = also.mustBeBound ? meta->_getType() : meta->_tryGetType();
      if (!bound) return type;
      type = bound;
      continue;
    }
    default:
      return type;
    }
  }
  return type;
}

// Takes off one layer and gives null when there is none, which lets a caller walk layer by layer.
// Meta-variables do not count as a layer, unlike in _beneathWrappers.
const eTypeExpression* _wrappedType(const eTypeExpression* type) {
  if (is<eTypeExpression::formallynamedtype>(type)) return as<eTypeExpression::formallynamedtype>(type).type;
  if (is<eTypeExpression::boxtype>(type)) return as<eTypeExpression::boxtype>(type).type;
  if (is<eTypeExpression::typelibtype>(type)) return as<eTypeExpression::typelibtype>(type).type;
  return nullptr;
}

const eTypeExpression* _internal_GetNativeType_Domain(const eDomainInfo* base,
                                                      const eTypeExpression* ownType) {
  // The normalized type is preferred to the base type, and the caller's own type is the last
  // resort.
  if (const eTypeExpression* normalized = base->_tryGetNormalizedType()) return normalized;
  if (const eTypeExpression* defining = base->_tryGetBaseType()) return defining;
  return ownType;
}

namespace {
const eTypeExpression* compute_getNativeType_domainInfo(eDomainInfo* domain) {
  // The fallback is the type of the domain asked about, not that of its base domain.
  return _internal_GetNativeType_Domain(_getInfoOfBaseDomain(domain), domain->_getType());
}
typeAnswers::memo<const eTypeExpression*> nativeTypes;
} // namespace

const eTypeExpression* _getNativeType_domainInfo(eDomainInfo* domain) {
  return nativeTypes(domain, [&] { return compute_getNativeType_domainInfo(domain); });
}

const eTypeExpression* _tryGetType_eTypeName(const eTypeName* name) {
  if (!name || !name->info || !name->info->isDeclared()) return nullptr;
  return _getNativeType_domainInfo(name->info->domainInfo());
}

std::optional<std::uint32_t> _tryGetFloatTypeSizeInBytes(const eTypeExpression* type) {
  // Native types of synonym chains are followed a bounded number of steps.
  for (std::uint32_t step = 0; step < 4096; ++step) {
    // A boxed float is not seen as a float here, because boxes are left in place.
    type = _beneathWrappers(type);
    if (is<eTypeExpression::floattype>(type)) return as<eTypeExpression::floattype>(type).info->sizeInBytes();
    if (is<eTypeExpression::typename_>(type)) {
      eDomainInfo* domain = declaredDomain(as<eTypeExpression::typename_>(type).name);
      if (!domain) return std::nullopt;
      type = _getNativeType_domainInfo(domain);
    } else {
      return std::nullopt;
    }
  }
  // A native type that keeps naming its own domain uses up the 4096 rounds and is then reported as
  // no float type.
  return std::nullopt;
}

bool isFloat4Type(const eTypeExpression* type) {
  std::optional<std::uint32_t> size = _tryGetFloatTypeSizeInBytes(type);
  return size && *size == 4;
}

bool isReal32Value(double value) {
  const eMemberDeclaration* real32 = currentBasicDeclarations().real32Declaration;
  // This test must come before the cast below, which is valid only for the information of a
  // domain. Without a built-in real32 domain no value is accepted.
  if (!real32 || !is<eMemberDeclaration::domain>(real32)) return false;
  // Only the range is tested, with both limits included; a value inside it may still lose digits
  // when stored in four bytes. NaN fails both comparisons and gives false.
  const auto* properties = static_cast<eDomainInfo*>(real32->info)->_tryGetNumericProperties();
  return properties && properties->kind == eDomainInfo::numericProperties::Kind::floatproperties &&
         properties->floatMin <= value && value <= properties->floatMax;
}

bool isBuiltinTypeOfKind(const eTypeExpression* type, runtime::TypeKind kind) {
  const eTypeAttributes* attributes = _tryGet_eTypeAttributes(type);
  return attributes && attributes->runtimeKind == kind;
}

namespace {
std::optional<std::uint32_t> compute_tryGetBitsSize_integralType(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < 4096; ++step) {
    type = _beneathWrappers(type, {.mustBeBound = true});
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::integraltype: {
      const auto& integral = as<eTypeExpression::integraltype>(type);
      // A constant size decides at once; without one the search goes on with the native type of
      // the integral type's base, if it has a declared one.
      if (const eLiteral* bits = eTools::_tryGetConstantValue_eTerm(integral.sizeInBits);
          bits && is<eLiteral::integral>(bits))
        return compileTimeIntSupport::_compilerInt2UInt32(as<eLiteral::integral>(bits).value.value);
      if (!integral.base) return std::nullopt;
      eDomainInfo* domain = declaredDomain(integral.base);
      if (!domain) return std::nullopt;
      type = _getNativeType_domainInfo(domain);
      continue;
    }
    case K::typename_: {
      eDomainInfo* domain = declaredDomain(as<eTypeExpression::typename_>(type).name);
      if (!domain) return std::nullopt;
      // A domain with numeric properties answers directly; otherwise its native type does.
      if (const auto* p = _getInfoOfBaseDomain(domain)->_tryGetNumericProperties())
        return p->kind == eDomainInfo::numericProperties::Kind::integralproperties ? std::optional(p->bitSize)
                                                                                   : std::nullopt;
      const eTypeExpression* native = _getNativeType_domainInfo(domain);
      // The same type expression again means no progress, so the search ends here instead of using
      // up its rounds.
      if (native == type) return std::nullopt;
      type = native;
      continue;
    }
    default: {
      // Boxes and applications arrive here, since they were not unwrapped above. The numeric query
      // does look through boxes, so a box of a named 32-bit integral domain still gives 32.
      std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type);
      if (numeric && numeric->properties->kind == eDomainInfo::numericProperties::Kind::integralproperties)
        return numeric->properties->bitSize;
      return std::nullopt;
    }
    }
  }
  return std::nullopt;
}
typeAnswers::memo<std::optional<std::uint32_t>> integralBitSizes;
} // namespace

std::optional<std::uint32_t> _tryGetBitsSize_integralType(const eTypeExpression* type) {
  return integralBitSizes(type, [&] { return compute_tryGetBitsSize_integralType(type); });
}

bool isIntegralType_withSizeGreaterThanDWORD(const eTypeExpression* type) {
  std::optional<std::uint32_t> bits = _tryGetBitsSize_integralType(type);
  // An unknown size counts as not greater: 32 bits or no answer give false, 33 bits give true.
  return bits && *bits > 32;
}

bool isFloatType_withSizeGreaterThanDWORD(const eTypeExpression* type) {
  std::optional<std::uint32_t> size = _tryGetFloatTypeSizeInBytes(type);
  return size && *size > 4;
}

bool isNumericType_withSizeGreaterThanDWORD(const eTypeExpression* type) {
  // The two tests use different units, bytes for floats and bits for integers, but the same limit:
  // 4 bytes are 32 bits.
  return isFloatType_withSizeGreaterThanDWORD(type) || isIntegralType_withSizeGreaterThanDWORD(type);
}

namespace {
bool computeIs_IntegralType(const eTypeExpression* type) {
  type = _beneathWrappers(type, {.mustBeBound = true});
  // An integral type counts whether or not its size is a known constant, so true here does not
  // promise that _tryGetBitsSize_integralType has an answer.
  if (is<eTypeExpression::integraltype>(type)) return true;
  std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type);
  return numeric && numeric->properties->kind == eDomainInfo::numericProperties::Kind::integralproperties;
}
typeAnswers::memo<bool> integralTypes;
} // namespace

bool is_IntegralType(const eTypeExpression* type) {
  return integralTypes(type, [&] { return computeIs_IntegralType(type); });
}

bool equalTypesOrBothStrings(const eTypeExpression* a, const eTypeExpression* b) {
  // Two string types pass even when their expressions differ, so true does not mean that one can
  // stand for the other in every respect.
  return isEqual_eTypeExpression(a, b) || (is_StringType(a) && is_StringType(b));
}

// The arguments are not interchangeable: the first must be the inline application, the second the
// plain element type.
bool isInlineApplicationOfType(const eTypeExpression* a, const eTypeExpression* b) {
  std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(a);
  return inlined && equalTypesOrBothStrings(b, inlined->elementType);
}

std::u16string _format(const eTypeExpression* type) {
  const eTypeExpression* effective = _getEffectiveType(type);
  if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(effective)) {
    std::u16string text = eTools::typeTexts().typeExpressionText(inlined->elementType);
    // The count is shown just where the element type demands an explicit size. For an element
    // printed as T and a count of 4 the text is "T [inline(4)]", otherwise "T [inline]".
    if (!inlineTypeMustHaveExplicitSize(inlined->elementType)) return text + u" [inline]";
    text += u" [inline(";
    appendDecimal(text, inlined->count);
    return text + u")]";
  }
  return eTools::typeTexts().typeExpressionText(effective);
}

} // namespace cvx::compiler::eTree::eTypeTools
