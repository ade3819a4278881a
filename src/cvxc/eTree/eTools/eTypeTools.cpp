// Type sizes and representations for layouts.
#include "cvxc/eTree/eTools/eTypeTools.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <algorithm>

namespace cvx::compiler::eTree::eTypeTools {

namespace {
// Follows formal names, bound meta-variables, boxes and type names to the type a domain is
// defined by; a bounded number of steps stops a cyclic definition.
const eTypeExpression* definingType(const eTypeExpression* type) {
  for (int steps = 0; steps < 10000; ++steps) {
    type = eTools::_getEffectiveType(type);
    if (is<eTypeExpression::boxtype>(type)) return type;
    const eTypeName* name = nullptr;
    if (is<eTypeExpression::typename_>(type))
      name = as<eTypeExpression::typename_>(type).name;
    else if (is<eTypeExpression::typeapplication>(type))
      name = as<eTypeExpression::typeapplication>(type).name;
    if (!name || !name->info || !name->info->isDeclared()) return type;
    const eDomainInfo* domain = name->info->domainInfo();
    const eTypeExpression* next = domain->_tryGetBaseType();
    if (!next) next = domain->_getMayBeNormalizedType();
    if (next == type) return type;
    type = next;
  }
  return type;
}
} // namespace

const eTypeAttributes* _tryGet_eTypeAttributes(const eTypeExpression* type) {
  type = definingType(type);
  return is<eTypeExpression::builtintype>(type) ? as<eTypeExpression::builtintype>(type).attributes : nullptr;
}

bool is_TypeRepresentedByValue(const eTypeExpression* type) {
  if (tryGetInlinedTypeInfo(type)) return true;
  const eTypeExpression* t = definingType(type);
  if (is<eTypeExpression::integraltype>(t) || is<eTypeExpression::floattype>(t)) return true;
  const eTypeAttributes* a = _tryGet_eTypeAttributes(t);
  if (!a) return false;
  using R = reflection::typeKind;
  switch (a->runtimeKind) {
  case R::charactertype:
  case R::signedintegraltype:
  case R::unsignedintegraltype:
  case R::floattype:
  case R::signed64integraltype:
  case R::unsigned64integraltype:
  case R::enumerictype:
  case R::handletype:
    return true;
  default:
    return false;
  }
}

std::uint32_t _getTypeSize_InMemory(const eTypeExpression* type) {
  if (const auto inlined = tryGetInlinedTypeInfo(type))
    return _getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count);
  if (const eDomainInfo* domain = _tryGetNamedDomainInfo(type); domain && domain->isFunctorlessUnion())
    return domain->unionSizeInBytes();
  const eTypeExpression* t = definingType(type);
  if (is<eTypeExpression::floattype>(t)) return as<eTypeExpression::floattype>(t).info->sizeInBytes();
  if (const eTypeAttributes* a = _tryGet_eTypeAttributes(t); a && is_TypeRepresentedByValue(t))
    return a->sizeInMemory;
  return 4;
}

std::uint32_t _getTypeSize_InCompoundTerm(const eFunctorInfo& functor, const eTypeExpression* type) {
  if (const auto inlined = tryGetInlinedTypeInfo(type))
    return _getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count);
  if (!is_TypeRepresentedByValue(type)) return 4;
  const std::uint32_t size = _getTypeSize_InMemory(type);
  return functor.isBoxingRequired() && size > 4 ? 4 : size;
}

bool is_ArrowType(const eTypeExpression* type) {
  return is<eTypeExpression::arrowtype>(definingType(type));
}

bool isFunctorArgumentTreatedAsPointer(const eTypeExpression* type, bool boxingRequired) {
  if (tryGetInlinedTypeInfo(type)) return false; // the value lies in the term
  if (!is_TypeRepresentedByValue(type)) return true;
  if (is_ArrowType(type)) return true;
  return boxingRequired && _getTypeSize_InMemory(type) > 4;
}

bool isTypeVariable(const eTypeExpression* type) {
  for (;;) {
    if (is<eTypeExpression::formallynamedtype>(type))
      type = as<eTypeExpression::formallynamedtype>(type).type;
    else if (is<eTypeExpression::boxtype>(type))
      type = as<eTypeExpression::boxtype>(type).type;
    else
      return is<eTypeExpression::typevariable>(type);
  }
}

std::uint32_t _getSizeOfTypeElement(const eTypeExpression* element) {
  if (const eTypeAttributes* a = _tryGet_eTypeAttributes(element)) {
    if (a->runtimeKind == reflection::typeKind::stringtype) return 2;
    if (a->runtimeKind == reflection::typeKind::string8type) return 1;
  }
  return _getTypeSize_InMemory(element);
}

std::uint32_t _getTypeSize_InMemory_inlinedType(const eTypeExpression* element, std::uint32_t count) {
  const eDomainInfo* domain = _tryGetNamedDomainInfo(element);
  if (domain && domain->isFunctorlessOrUnion() && is<eTypeExpression::compoundtype>(domain->_getType())) {
    if (domain->isFunctorlessUnion()) return domain->unionSizeInBytes();
    std::uint32_t largest = 0;
    for (const eMemberDeclaration* f : as<eTypeExpression::compoundtype>(domain->_getType()).functors)
      largest = std::max(largest, static_cast<const eFunctorInfo*>(f->info)->sizeInBytes());
    return largest;
  }
  return count * _getSizeOfTypeElement(element);
}

} // namespace cvx::compiler::eTree::eTypeTools
