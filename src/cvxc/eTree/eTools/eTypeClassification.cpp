// Classification of types.
#include "cvxc/eTree/eTools/eTypeClassification.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::eTree::eTypeTools {
namespace {

// Chains of names (a domain defined by its own name again) end after this many steps.
constexpr std::uint32_t maxSteps = 4096;

// A null name, a name without information and a name not yet bound all give nullptr, so callers
// have one test to make before they use the domain.
eDomainInfo* declaredDomain(const eTypeName* name) {
  return name && name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
}

// The kind is tested before the cast because only a domain declaration carries an eDomainInfo
// here. A null declaration is accepted, so _tryGetTypeBaseDomainInfo can pass on whatever its
// search found.
eDomainInfo* baseDomainOf(const eMemberDeclaration* declaration) {
  if (!declaration || !is<eMemberDeclaration::domain>(declaration)) return nullptr;
  return _getInfoOfBaseDomain(static_cast<eDomainInfo*>(declaration->info));
}

// The bound type of a meta-variable, firmly: an unbound one raises the meta-variable's error.
const eTypeExpression* boundFirmly(const eTypeExpression* type) {
  return as<eTypeExpression::typemetavariable>(type).info->_getType();
}

} // namespace

eDomainInfo* _tryGetTypeBaseDomainInfo(const eTypeExpression* type) {
  const eMemberDeclaration* named = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  // An object type carries a scope, not a name. A scope that is an interface definition leads to
  // the interface's domain; any other scope leaves `named` null, and baseDomainOf then answers
  // nullptr.
  if (!named && is<eTypeExpression::objecttype>(type))
    if (eInterfaceDefinition* interface =
            as<eTypeExpression::objecttype>(type).scope->_isInterfaceDefinition())
      named = interface->_tryGetInterfaceDomain();
  return baseDomainOf(named);
}

eDomainInfo* _getTypeBaseDomainInfo(const eTypeExpression* type) {
  if (eDomainInfo* domain = _tryGetTypeBaseDomainInfo(type)) return domain;
  // No return follows, so this function relies on internalErrorf not coming back.
  messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type),
                             u"%s::%s: No domain declaration for type '%s'", u"eTree/eTypeTools",
                             u"getTypeBaseDomainInfo", eTools::_typeExpression2Message(type));
}

numericTypeProperties getNumericTypeProperties(const eTypeExpression* type) {
  if (std::optional<numericTypeProperties> properties = tryGetNumericTypeProperties(type)) return *properties;
  messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type), u"%s::%s: Numeric type expected: %s",
                             u"eTree/eTypeTools", u"getNumericTypeProperties",
                             eTools::_typeExpression2Message(type));
}

eDomainInfo* _tryGetUnionDomainInfo_byDummyFunctorList(eList<eMemberDeclaration> functors) {
  // The dummy functor stands alone in its list, so an empty list or one with two functors is ruled
  // out before any information is read.
  if (functors.size() != 1 || !is<eMemberDeclaration::functor>(functors[0])) return nullptr;
  const auto* functor = dynamic_cast<const eFunctorInfo*>(functors[0]->info);
  const eMemberDeclaration* domain = functor ? functor->_tryGetDomain() : nullptr;
  if (!domain || !is<eMemberDeclaration::domain>(domain)) return nullptr;
  auto* info = static_cast<eDomainInfo*>(domain->info);
  // A union with one real functor passes all the tests above as well; only this question to the
  // domain tells the two apart.
  return info->isFunctorlessUnion() ? info : nullptr;
}

namespace {
std::optional<eList<eMemberDeclaration>> compute_tryGetCompoundTypeFunctors(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  // Each turn removes wrappers and then replaces a name by its native type. If the native type of
  // a is the name b and that of b is a compound type, the third turn returns the functors.
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    // Wrappers are removed on every turn, not just at the start, because the native type taken
    // below may be boxed or a meta-variable itself.
    type = _beneathWrappers(type, {.boxes = true, .typeLibrary = true, .mustBeBound = true});
    switch (static_cast<K>(type->kind)) {
    case K::compoundtype: {
      const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(type).functors;
      // The dummy functor must not pass for an alternative of the union, so such a type answers as
      // if it were not compound.
      if (_tryGetUnionDomainInfo_byDummyFunctorList(functors)) return std::nullopt;
      return functors;
    }
    case K::typename_:
    case K::typeapplication: {
      const eTypeName* name = is<eTypeExpression::typename_>(type)
                                  ? as<eTypeExpression::typename_>(type).name
                                  : as<eTypeExpression::typeapplication>(type).name;
      eDomainInfo* domain = declaredDomain(name);
      // Without a bound domain there is no native type to go on with, so an undeclared name has no
      // functors rather than raising an error.
      if (!domain) return std::nullopt;
      const eTypeExpression* native = _getNativeType_domainInfo(domain);
      // A domain whose native type is this very node leads nowhere. Without the test the loop
      // would repeat the same step up to maxSteps and then give the same answer.
      if (native == type) return std::nullopt;
      type = native;
      break;
    }
    default:
      return std::nullopt;
    }
  }
  return std::nullopt;
}
// An absent answer is remembered like any other, since a filled slot is known by its generation.
// With 256 slots chosen by address bits above the lowest three, types 2048 bytes apart share a
// slot and displace each other.
typeAnswers::memo<std::optional<eList<eMemberDeclaration>>> compoundFunctors;
} // namespace

std::optional<eList<eMemberDeclaration>> _tryGetCompoundTypeFunctors(const eTypeExpression* type) {
  // The lambda runs only when no answer of the current generation is kept for this address, and it
  // finishes before this call returns, so capturing by reference is enough.
  return compoundFunctors(type, [&] { return compute_tryGetCompoundTypeFunctors(type); });
}

eScope* _tryGetScope_eTypeExpression(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    // Boxes come off before the synonym is unfolded; the `continue` lets several boxes in a row be
    // removed, one per step.
    if (is<eTypeExpression::boxtype>(type)) {
      type = as<eTypeExpression::boxtype>(type).type;
      continue;
    }
    const eTypeExpression* unfolded = eTools::_unfoldSynonymType(type);
    if (is<eTypeExpression::objecttype>(unfolded)) return as<eTypeExpression::objecttype>(unfolded).scope;
    // Only a meta-variable leads on to another turn, so a box or a synonym found beneath it is
    // handled too. An unbound one raises its error in boundFirmly instead of giving nullptr.
    if (!is<eTypeExpression::typemetavariable>(type)) return nullptr;
    type = boundFirmly(type);
  }
  return nullptr;
}

namespace {
eInterfaceDefinition* compute_tryGetInterface_eTypeExpression(const eTypeExpression* type) {
  eScope* scope = _tryGetScope_eTypeExpression(type);
  return scope ? scope->_isInterfaceDefinition() : nullptr;
}
// nullptr is a valid remembered answer here: types that denote no interface are not searched again
// while the generation lasts.
typeAnswers::memo<eInterfaceDefinition*> interfaces;
} // namespace

eInterfaceDefinition* _tryGetInterface_eTypeExpression(const eTypeExpression* type) {
  return interfaces(type, [&] { return compute_tryGetInterface_eTypeExpression(type); });
}

bool isNamedType(const eTypeExpression* type, const eMemberDeclaration* declaration) {
  while (is<eTypeExpression::boxtype>(type)) type = as<eTypeExpression::boxtype>(type).type;
  // Only boxes are looked through. A synonym of the declared domain, or a meta-variable bound to
  // its name, does not count as the named type, and a null declaration matches nothing.
  if (!is<eTypeExpression::typename_>(type) || !declaration) return false;
  const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
  // The name's domain information against the declaration's: asking the name for its declaration
  // would make a new declaration node each time.
  return info && info->isDeclared() && is<eMemberDeclaration::domain>(declaration) &&
         declaration->info == info->domainInfo();
}

// The runtime kind alone decides. The size in the attributes plays no part, so a described number
// of 8 bytes is held by value just like one of 4.
bool is_TypeRepresentedByValue_TypeAttributes(const eTypeAttributes& attributes) {
  using R = runtime::TypeKind;
  switch (attributes.runtimeKind) {
  case R::characterType:
  case R::pointerType:
  case R::handleType:
    return true;
  // The built-in scope defines numbers by integral and floating-point types; a number described
  // by its attributes alone is the same value and is held by value too.
  case R::signedIntegralType:
  case R::unsignedIntegralType:
  case R::signed64IntegralType:
  case R::unsigned64IntegralType:
  case R::floatType:
  case R::enumericType:
    return true;
  default:
    return false;
  }
}

bool is_TypeRepresentedByValue_domainInfo(eDomainInfo* domain) {
  // Asked before the native type, because is_TypeRepresentedByValue has no case for a compound
  // type and would answer false for one.
  if (_getInfoOfBaseDomain(domain)->isEnumeric()) return true;
  return is_TypeRepresentedByValue(_getNativeType_domainInfo(domain));
}

bool is_TypeRepresentedByValue(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    type = _beneathWrappers(type);
    switch (static_cast<K>(type->kind)) {
    case K::typename_: {
      eDomainInfo* domain = declaredDomain(as<eTypeExpression::typename_>(type).name);
      if (!domain) return false;
      if (_getInfoOfBaseDomain(domain)->isEnumeric()) return true;
      const eTypeExpression* native = _getNativeType_domainInfo(domain);
      // A domain that is its own native type has nothing further to unfold, and a bare name alone
      // does not show that its values are held by value.
      if (native == type) return false;
      type = native;
      break;
    }
    case K::typeapplication: {
      // An application is decided without unfolding its name: it needs exactly one parameter and a
      // name with an inlined size. With two parameters the size is not even asked.
      const auto& application = as<eTypeExpression::typeapplication>(type);
      return application.parameters.size() == 1 &&
             _tryGetInlinedTypeSize_eTypeName(application.name).has_value();
    }
    case K::arrowtype:
      return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention() !=
             eCallingConvention::cc_ravave;
    case K::integraltype:
    case K::floattype:
    case K::objecttype:
      return true;
    case K::builtintype:
      return is_TypeRepresentedByValue_TypeAttributes(*as<eTypeExpression::builtintype>(type).attributes);
    default:
      return false;
    }
  }
  return false;
}

bool is_EllipsisType(const eTypeExpression* type) {
  // The soft query is used so that a type without a base domain is simply no ellipsis type; the
  // firm one would raise an internal error.
  const eDomainInfo* base = _tryGetTypeBaseDomainInfo(type);
  return base && base->originalName() == u"...";
}

bool isBoxRealOrRealType(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    type = _beneathWrappers(type, {.boxes = true, .mustBeBound = true});
    switch (static_cast<K>(type->kind)) {
    case K::floattype:
      return true;
    case K::typename_: {
      // The domain's own type, not its native type; callers pass bound names only.
      const eTypeExpression* own = as<eTypeExpression::typename_>(type).name->info->domainInfo()->_getType();
      // A domain whose own type is this same node is no floating-point type; following it would
      // only repeat the step until maxSteps.
      if (own == type) return false;
      type = own;
      break;
    }
    default:
      return false;
    }
  }
  return false;
}

bool is_IntegerUnsignedLiteral(const eTypeExpression* type) {
  // The declaration is fetched on each call, so the answer follows whichever basic declarations
  // are current. While it is null, isNamedType answers false.
  return isNamedType(type, currentBasicDeclarations().integerUnsignedLiteralDeclaration);
}
bool is_IntegerUnsigned64Literal(const eTypeExpression* type) {
  return isNamedType(type, currentBasicDeclarations().integerUnsigned64LiteralDeclaration);
}
bool is_AnyIntegerUnsignedLiteral(const eTypeExpression* type) {
  return is_IntegerUnsignedLiteral(type) || is_IntegerUnsigned64Literal(type);
}
bool is_SymbolStringLiteral(const eTypeExpression* type) {
  return isNamedType(type, currentBasicDeclarations().symbolStringDeclaration);
}
bool is_Real(const eTypeExpression* type) {
  return isNamedType(type, currentBasicDeclarations().realDeclaration);
}

} // namespace cvx::compiler::eTree::eTypeTools
