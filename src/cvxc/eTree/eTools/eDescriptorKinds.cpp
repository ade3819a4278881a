// Type-descriptor kinds and arrow types behind types. Chains through names, boxes and bound
// meta-variables are followed a bounded number of steps, so a cyclic definition ends.
#include "cvxc/eTree/eTools/eDescriptorKinds.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree::eTypeTools {
namespace {

using R = runtime::TypeKind;

// Counts the calls of _tryGetTypeDescriptorKind now nested on this thread: the constructor raises
// the count and the destructor lowers it, so each way out of the function restores it. The count
// is shared rather than passed along because the recursion also runs through
// _tryGetTDKindByDomainInfo, which has no depth argument.
class depthGuard {
public:
  depthGuard() { ++depth(); }
  ~depthGuard() { --depth(); }
  bool tooDeep() const { return depth() > 4096; }

private:
  static std::uint32_t& depth() {
    static thread_local std::uint32_t value = 0;
    return value;
  }
};

// The type denotes an interface: an object type, or a name of a domain defined as one.
bool denotesInterface(const eTypeExpression* type) {
  if (is<eTypeExpression::objecttype>(type)) return true;
  eDomainInfo* domain = _tryGetNamedDomainInfo(type);
  // A synonym of an interface counts too, because the base domain's type is examined; a type that
  // names no domain is not an interface here.
  return domain && is<eTypeExpression::objecttype>(_getInfoOfBaseDomain(domain)->_getType());
}

} // namespace

// A kind comes out only when the unification kind fits the properties: unifyas_unsigned with 32
// bits gives unsignedIntegralType, with 33 bits unsigned64IntegralType, while unifyas_real with
// integral properties gives nothing.
std::optional<R> _tryGetNumericTypeDescriptorKind(basicTypes::unifyOperationKind unifyKind,
                                                  const eDomainInfo::numericProperties& properties) {
  using U = basicTypes::unifyOperationKind;
  using P = eDomainInfo::numericProperties::Kind;
  if (properties.kind == P::integralproperties && unifyKind == U::unifyas_unsigned)
    return properties.bitSize <= 32 ? R::unsignedIntegralType : R::unsigned64IntegralType;
  if (properties.kind == P::integralproperties && unifyKind == U::unifyas_signed)
    return properties.bitSize <= 32 ? R::signedIntegralType : R::signed64IntegralType;
  if (properties.kind == P::floatproperties && unifyKind == U::unifyas_real) return R::floatType;
  return std::nullopt;
}

std::optional<R> _tryGetTDKindByDomainInfo(const eDomainInfo& domain) {
  if (domain.isFunctorlessUnion()) return R::functorlessUnionType;
  const eTypeExpression* type = domain._getMayBeNormalizedType();
  // The domain chooses the kind for its own compound type; the switch in _tryGetTypeDescriptorKind
  // knows only compoundType for one.
  if (is<eTypeExpression::compoundtype>(type)) return domain._gen_GetRunTimeTypeDescriptorKind_compoundType();
  return _tryGetTypeDescriptorKind(type);
}

std::optional<R> _tryGetTypeDescriptorKind(const eTypeExpression* type) {
  depthGuard guard;
  // The 4097th nested call gives up, so a type defined through itself ends with no kind instead of
  // exhausting the stack.
  if (guard.tooDeep()) return std::nullopt;
  if (const eTypeAttributes* attributes = _tryGet_eTypeAttributes(type)) return attributes->runtimeKind;
  // Numeric properties that fit no kind do not end the search; the type goes on to the tests
  // below.
  if (std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type))
    if (std::optional<R> kind = _tryGetNumericTypeDescriptorKind(numeric->unifyKind, *numeric->properties))
      return kind;
  if (denotesInterface(type)) return R::interfaceType;
  // A named domain settles the result, even when that is nothing. The call may come back here with
  // the domain's type, one level deeper in the guard's count.
  if (eDomainInfo* domain = _tryGetNamedDomainInfo(type))
    return _tryGetTDKindByDomainInfo(*_getInfoOfBaseDomain(domain));
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::arrowtype: {
    std::optional<eCallingConvention> convention =
        as<eTypeExpression::arrowtype>(type).info->_tryGetCallingConvention();
    // Without a calling convention the two arrow kinds cannot be told apart, so none is reported.
    if (!convention) return std::nullopt;
    return *convention == eCallingConvention::cc_ravave ? R::ravaveArrowType : R::othersArrowType;
  }
  case K::typemetavariable:
    return _tryGetTypeDescriptorKind(as<eTypeExpression::typemetavariable>(type).info->_getType());
  case K::typeapplication:
    return R::compoundType;
  case K::integraltype: {
    const auto& integral = as<eTypeExpression::integraltype>(type);
    // The size counts only if the term is itself a constant and its value an integral literal: 32
    // gives signedIntegralType, 33 signed64IntegralType. Any other size term leaves the choice to
    // the base type.
    if (const eLiteral* bits = eTools::_tryGetConstantValue_eTerm(integral.sizeInBits);
        bits && is<eLiteral::integral>(bits) && is<eTerm::constant>(integral.sizeInBits))
      return compileTimeIntSupport::_compilerInt2UInt32(as<eLiteral::integral>(bits).value.value) <= 32
                 ? R::signedIntegralType
                 : R::signed64IntegralType;
    // The base is only a type name, so it is wrapped in a type expression to go through the same
    // look-up. If it yields no kind, signedIntegralType is the default.
    if (integral.base)
      if (std::optional<R> kind = _tryGetTypeDescriptorKind(mkTypeExpression::typename_(integral.base)))
        return kind;
    return R::signedIntegralType;
  }
  case K::floattype:
    return R::floatType;
  case K::compoundtype:
    return R::compoundType;
  case K::boxtype:
    return _tryGetTypeDescriptorKind(as<eTypeExpression::boxtype>(type).type);
  case K::objecttype:
    return R::interfaceType;
  default:
    return std::nullopt;
  }
}

const eTypeExpression* _tryGetArrowTypeFromType_eTypeName(const eTypeName* name) {
  if (!name->info || !name->info->isDeclared()) return nullptr;
  return _tryGetArrowTypeFromType(_getInfoOfBaseDomain(name->info->domainInfo())->_getType());
}

const eTypeExpression* _tryGetArrowTypeFromType(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < 4096; ++step) {
    // Wrappers are removed anew in each round, since the type a name stands for may be wrapped
    // again.
    type = _beneathWrappers(type, {.boxes = true});
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::arrowtype:
      return type;
    case K::typename_:
    case K::typeapplication: {
      const eTypeName* name = is<eTypeExpression::typename_>(type)
                                  ? as<eTypeExpression::typename_>(type).name
                                  : as<eTypeExpression::typeapplication>(type).name;
      if (!name->info || !name->info->isDeclared()) return nullptr;
      const eTypeExpression* next = _getInfoOfBaseDomain(name->info->domainInfo())->_getType();
      // A domain whose type is this very node would never lead further. Longer cycles, such as two
      // names defined by each other, end with the step limit and also give null.
      if (next == type) return nullptr;
      type = next;
      continue;
    }
    default:
      return nullptr;
    }
  }
  return nullptr;
}

} // namespace cvx::compiler::eTree::eTypeTools
