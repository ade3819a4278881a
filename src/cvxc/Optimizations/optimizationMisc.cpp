// The shared tests of the optimisation passes.
#include "cvxc/Optimizations/optimizationMisc.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>

namespace cvx::compiler::optimization1::misc {

// Classifies locations and terms, compares terms by structure, and marks variables whose binds are
// dropped. The comparison is mutually recursive: isEqualSimpleTerms tries isEqualOptimizableTerms,
// which comes back to it for operands and argument lists, while constants go on to
// isEqualLiterals. Unrecognised shapes compare unequal, so false means only that equality was not
// established. The keys in knownChainKeys.cpp are mixed from the same parts, so a wider notion of
// equality here needs matching keys there.
bool isVariable(const eLocation* location) {
  return is<eLocation::variablename>(location);
}

bool isVariableOrArgument(const eLocation* location) {
  return is<eLocation::variablename>(location) || is<eLocation::argument>(location);
}

bool isVariableOrAnonymous(const eLocation* location) {
  return is<eLocation::variablename>(location) || is<eLocation::anonymous>(location);
}

// Constants are not trivial in this sense, which matters to reportUnusedVariable.
bool isTrivial(const eTerm* term) {
  return is<eTerm::location>(term);
}

eVariableInfo* _getEVariableInfo(const eLocation* location) {
  // Component 2 of component 0 of X leads to X, so an access to a part is charged to the whole
  // variable.
  while (is<eLocation::functorcomponent>(location))
    location = as<eLocation::functorcomponent>(location).parent;
  return eTools::_getEVariableInfo(location);
}

variableInfo* _getVariableInfo(const eLocation* location) {
  return _getEVariableInfo(location)->_getVariableInfo();
}

bool isEqualSimpleTerms(const eTerm* a, const eTerm* b) {
  // False is not final here: constants and locations are not among the kinds that comparison
  // knows, and are handled below.
  if (isEqualOptimizableTerms(a, b)) return true;
  if (is<eTerm::constant>(a) && is<eTerm::constant>(b))
    return isEqualLiterals(as<eTerm::constant>(a).literal, as<eTerm::constant>(b).literal);
  if (is<eTerm::location>(a) && is<eTerm::location>(b))
    return eTools::isEqual_eLocation(as<eTerm::location>(a).where, as<eTerm::location>(b).where);
  return false;
}

bool isEqualSimpleTerms_list(eList<eTerm> a, eList<eTerm> b) {
  // The loop indexes b by the size of a, so the sizes must agree first. Two empty lists are equal.
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i)
    if (!isEqualSimpleTerms(a[i], b[i])) return false;
  return true;
}

namespace {

// Null means there is no declared type name. Callers test for it before comparing, since two nulls
// would otherwise match.
const eDomainInfo* domainOfTypeName(const eTypeExpression* type) {
  if (!is<eTypeExpression::typename_>(type)) return nullptr;
  const eTypeNameInfo* info = as<eTypeExpression::typename_>(type).name->info;
  return info->isDeclared() ? info->domainInfo() : nullptr;
}

// Null for an applied term that does not name a functor, so two applications of the same
// non-functor member never compare equal.
const eMemberInfo* functorOf(const eTerm* applied) {
  if (!is<eTerm::namedterm>(applied)) return nullptr;
  const eMemberDeclaration* member = as<eTerm::namedterm>(applied).selector->info->_tryGetMemberDeclaration();
  return member && is<eMemberDeclaration::functor>(member) ? member->info : nullptr;
}

} // namespace

bool isEqualOptimizableTerms(const eTerm* a, const eTerm* b) {
  // Equal kinds are what allow b to be read below as the same shape as a.
  if (a->kind != b->kind) return false;
  if (is<eTerm::conversionoperation>(a)) {
    const auto& x = as<eTerm::conversionoperation>(a);
    const auto& y = as<eTerm::conversionoperation>(b);
    const eDomainInfo* domain = domainOfTypeName(x.type);
    // Both conversions must be unchecked; one of another kind is unequal even to itself, as there
    // is no shortcut for identical pointers.
    return domain && domain == domainOfTypeName(y.type) &&
           x.info->getConversionKind() == conversionKind::ck_unchecked &&
           y.info->getConversionKind() == conversionKind::ck_unchecked && isEqualSimpleTerms(x.term, y.term);
  }
  if (is<eTerm::termapplication>(a)) {
    const auto& x = as<eTerm::termapplication>(a);
    const auto& y = as<eTerm::termapplication>(b);
    const eMemberInfo* functor = functorOf(x.applied);
    return functor && functor == functorOf(y.applied) && isEqualSimpleTerms_list(x.arguments, y.arguments);
  }
  if (is<eTerm::typelib>(a)) {
    const auto& x = as<eTerm::typelib>(a);
    const auto& y = as<eTerm::typelib>(b);
    const eTypeNameInfo* xi = x.name->info;
    const eTypeNameInfo* yi = y.name->info;
    return xi->isDeclared() && yi->isDeclared() && xi->domainInfo() == yi->domainInfo() &&
           isEqualSimpleTerms_list(x.parameterLibraries, y.parameterLibraries);
  }
  return false;
}

// Looks at the outer shape only. A functor application with a non-functor call as its argument
// passes here, yet isEqualOptimizableTerms finds it unequal even to itself.
bool isOptimizableTerm(const eTerm* term) {
  if (is<eTerm::conversionoperation>(term)) {
    const auto& conversion = as<eTerm::conversionoperation>(term);
    return domainOfTypeName(conversion.type) &&
           conversion.info->getConversionKind() == conversionKind::ck_unchecked;
  }
  if (is<eTerm::termapplication>(term)) return functorOf(as<eTerm::termapplication>(term).applied);
  if (is<eTerm::typelib>(term)) return as<eTerm::typelib>(term).name->info->isDeclared();
  return false;
}

bool isEqualLiterals(const eLiteral* a, const eLiteral* b) {
  if (a == b) return true;
  // An answer here is final; an empty one leaves the case to the switch, which looks at the kind
  // of a alone and reads b as the same kind.
  if (std::optional<bool> equal = eTools::isEqual_scalarLiterals(a, b)) return *equal;
  using K = eLiteral::Kind;
  switch (static_cast<K>(a->kind)) {
  case K::binary:
    return isEqualSimpleTerms_list(as<eLiteral::binary>(a).bytes, as<eLiteral::binary>(b).bytes);
  case K::nativebinary: {
    const eBinary& x = as<eLiteral::nativebinary>(a).value;
    const eBinary& y = as<eLiteral::nativebinary>(b).value;
    // std::equal is bounded by x only, so the size test has to come before it.
    return x.size == y.size && std::equal(x.bytes, x.bytes + x.size, y.bytes);
  }
  default:
    return false; // a predicate literal equals only itself
  }
}

void updateDeletedVariable(const eLocation* location, const eTerm* value) {
  variableInfo* variable = eTools::_getVariableInfo(location);
  variable->isRemovedByOptimization = true;
  // The flag above is set for whatever location is given, but the value is passed on only for a
  // named variable.
  if (is<eLocation::variablename>(location)) variable->deb_updateDeletedVariable(value);
}

void reportUnusedVariable(const eLocation* location, const eTerm* value) {
  if (!is<eLocation::variablename>(location)) return;
  variableInfo* variable = location->info->_getVariableInfo();
  // Dropping X bound to plain Y stays silent, while a user-defined X bound to a constant is
  // reported, unless it is marked as reduced.
  if (variable->getVariableKind() != variableInfo::variableKind::vk_userdefined ||
      variable->isVariableReduced || isTrivial(value))
    return;
  variable->isUnusedVariable = true;
  // mayRecordErrors in optimization1.cpp asks for the severity of this message, so another message
  // added here would have to be considered there.
  messageMgr::warning(location->info->_getCursor(), message::unreachableorexcessivecode());
}

} // namespace cvx::compiler::optimization1::misc
