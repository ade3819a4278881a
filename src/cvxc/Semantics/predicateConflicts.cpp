// The type and flow rules of predicate conflicts. Every rule is a conjunction of conditions on
// pairs of parts, so a comparison keeps a work list of the pairs still to compare and answers no
// at the first pair that can be told apart.
#include "cvxc/Semantics/predicateConflicts.h"

#include "cvxc/Semantics/memberConflicts.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"

#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::conflictChecker {

using namespace eTree;
using T = eTypeExpression;

namespace {

// A type application, also under formal names.
const T* tryGetTypeApplication(const T* type) {
  while (type && is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
  return type && is<T::typeapplication>(type) ? type : nullptr;
}

bool isBinaryBuiltIn(const T* type) {
  return type && is<T::builtintype>(type) &&
         as<T::builtintype>(type).attributes->runtimeKind == runtime::TypeKind::binaryType;
}

// The type a domain-named type is compared as; none for a sub-domain (compared as written).
std::optional<const T*> actualTypeOfDomain(const eDomainInfo& domain, const T* type) {
  if (const T* application = tryGetTypeApplication(domain._tryGetBaseType())) return application;
  if (domain._tryGetSuperType()) return std::nullopt;
  if (eDomainInfo* base = eTypeTools::_tryGetTypeBaseDomainInfo(type)) {
    const T* baseType = base->_getType();
    return isBinaryBuiltIn(baseType) ? type : baseType;
  }
  return type;
}

std::optional<const T*> actualType(const T* type) {
  if (const T* application = tryGetTypeApplication(type)) return application;
  const eMemberDeclaration* declaration = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  if (declaration && is<eMemberDeclaration::domain>(declaration))
    if (const auto* domain = dynamic_cast<const eDomainInfo*>(declaration->info))
      return actualTypeOfDomain(*domain, type);
  return type;
}

// Binary and predicate literals are never equal here.
bool isEqualLiterals(const eLiteral* a, const eLiteral* b) {
  return eTools::isEqual_scalarLiterals(a, b).value_or(false);
}

bool isEqualRanges(const eRange* a, const eRange* b) {
  if (!a || !b) return a == b;
  return isEqualRangeBounds(a->lower, b->lower) && isEqualRangeBounds(a->upper, b->upper);
}

// The domain a compound type's functors belong to, known by its first functor: the domain once
// the functor records it, else the functor itself (a domain has one list of functors); null for a
// list that does not start with a functor.
const void* owningDomainOf(eList<eMemberDeclaration> functors) {
  if (functors.empty() || !is<eMemberDeclaration::functor>(functors[0])) return nullptr;
  const auto* functor = dynamic_cast<const eFunctorInfo*>(functors[0]->info);
  if (!functor) return nullptr;
  if (const eMemberDeclaration* domain = functor->_tryGetDomain()) return domain;
  return functors[0];
}

bool isFunctorsOfOneDomain(eList<eMemberDeclaration> a, eList<eMemberDeclaration> b) {
  const void* first = owningDomainOf(a);
  return first && first == owningDomainOf(b);
}

bool isSameCompoundFlowNames(const eFunctor* a, const eFunctor* b) {
  const eMemberDeclaration* first = a->info ? a->info->_tryGetMemberDeclaration() : nullptr;
  const eMemberDeclaration* second = b->info ? b->info->_tryGetMemberDeclaration() : nullptr;
  return first && second && first->info == second->info;
}

bool isEllipsis(const eEllipsisType* ellipsis) {
  return ellipsis && is<eEllipsisType::ellipsis>(ellipsis);
}

eList<eFlow> flowList(const eFlowPattern* pattern) {
  if (is<eFlowPattern::flowpattern>(pattern)) return as<eFlowPattern::flowpattern>(pattern).flows;
  if (is<eFlowPattern::flowpatternwithellipsis>(pattern))
    return as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  return {};
}

// The flow-list rule over a work list: pairs of flows to compare, each compound pair adding the
// pairs of its components (whose lists end without an ellipsis).
class flowListComparison {
public:
  bool conflict(eList<eFlow> a, bool aEllipsis, eList<eFlow> b, bool bEllipsis) {
    if (!pushLists(a, aEllipsis, b, bEllipsis)) return false;
    while (!pending_.empty()) {
      const auto [first, second] = pending_.back();
      pending_.pop_back();
      if (first->kind != second->kind) return false;
      if (!is<eFlow::compound>(first)) continue;
      const auto& x = as<eFlow::compound>(first);
      const auto& y = as<eFlow::compound>(second);
      if (!isSameCompoundFlowNames(x.functor, y.functor) ||
          !pushLists(x.components, false, y.components, false))
        return false;
    }
    return true;
  }

private:
  bool pushLists(eList<eFlow> a, bool aEllipsis, eList<eFlow> b, bool bEllipsis) {
    const std::uint32_t common = std::min(a.size(), b.size());
    if (a.size() > common && !bEllipsis) return false;
    if (b.size() > common && !aEllipsis) return false;
    for (std::uint32_t i = 0; i < common; ++i) pending_.emplace_back(a[i], b[i]);
    return true;
  }

  std::vector<std::pair<const eFlow*, const eFlow*>> pending_;
};

// The type rule over a work list of type pairs.
class typeComparison {
public:
  bool conflict() {
    while (!pending_.empty()) {
      const auto [first, second] = pending_.back();
      pending_.pop_back();
      if (!conflictOrPush(first, second)) return false;
    }
    return true;
  }

  void push(const T* a, const T* b) { pending_.emplace_back(a, b); }
  // The common prefix of two lists.
  void pushArguments(eList<T> a, eList<T> b) {
    const std::uint32_t common = std::min(a.size(), b.size());
    for (std::uint32_t i = 0; i < common; ++i) push(a[i], b[i]);
  }
  // Lists that must also end together.
  bool pushList(eList<T> a, eList<T> b) {
    if (a.size() != b.size()) return false;
    pushArguments(a, b);
    return true;
  }
  // Flows decided at once; argument and return types left on the list.
  bool pushArrows(const T* a, const T* b) {
    const auto& x = as<T::arrowtype>(a);
    const auto& y = as<T::arrowtype>(b);
    if (!isConflictFlowPatterns(x.flowPattern, x.ellipsis, y.flowPattern, y.ellipsis)) return false;
    const std::optional<eList<T>> first = eTools::_tryGetArguments_arrowType(a);
    const std::optional<eList<T>> second = eTools::_tryGetArguments_arrowType(b);
    if (!first || !second) return false;
    pushArguments(*first, *second);
    push(x.returnType, y.returnType);
    return true;
  }

private:
  // The answer for one pair when it is decided here; otherwise its parts are pushed.
  bool conflictOrPush(const T* a, const T* b) {
    const std::optional<const T*> first = actualType(a);
    const std::optional<const T*> second = actualType(b);
    if (!first || !second) return eTypeTools::isEqual_eTypeExpression(a, b);
    if (structuralOrPush(*first, *second)) return true;
    const std::optional<eTypeTools::typeKind> k1 = eTypeTools::_isBasicType(*first);
    const std::optional<eTypeTools::typeKind> k2 = eTypeTools::_isBasicType(*second);
    using K = eTypeTools::typeKind;
    return k1 && k2 && *k1 == *k2 && (*k1 == K::binarykind || *k1 == K::binarynonatomickind);
  }

  bool structuralOrPush(const T* a, const T* b) {
    if (a->kind != b->kind) return false;
    switch (static_cast<T::Kind>(a->kind)) {
    case T::Kind::notypeexpression:
    case T::Kind::typevariable:
      return true;
    case T::Kind::integraltype:
      return isEqualRanges(as<T::integraltype>(a).range, as<T::integraltype>(b).range);
    case T::Kind::floattype:
      return isEqualRanges(as<T::floattype>(a).range, as<T::floattype>(b).range);
    case T::Kind::objecttype:
      return as<T::objecttype>(a).scope == as<T::objecttype>(b).scope &&
             pushList(as<T::objecttype>(a).parameters, as<T::objecttype>(b).parameters);
    case T::Kind::compoundtype:
      return isFunctorsOfOneDomain(as<T::compoundtype>(a).functors, as<T::compoundtype>(b).functors);
    case T::Kind::typeapplication:
      return eTypeTools::isEqual_eTypeName(as<T::typeapplication>(a).name, as<T::typeapplication>(b).name) &&
             pushList(as<T::typeapplication>(a).parameters, as<T::typeapplication>(b).parameters);
    case T::Kind::builtintype:
      return as<T::builtintype>(a).attributes->runtimeKind == as<T::builtintype>(b).attributes->runtimeKind;
    case T::Kind::arrowtype:
      return pushArrows(a, b);
    default:
      return false;
    }
  }

  std::vector<std::pair<const T*, const T*>> pending_;
};

const T* tryGetArrowType(const eMemberDeclaration* member) {
  const T* type = member->info->_getType();
  return type && is<T::arrowtype>(type) ? type : nullptr;
}

// A bound as a key part: absent, an integral value, or anything else (compared coarsely).
std::int64_t boundKey(const eTerm* bound, bool& exact) {
  if (is<eTerm::noterm>(bound)) return 0x5a5a5a5a5a5a5a5a;
  if (is<eTerm::constant>(bound)) {
    const eLiteral* literal = as<eTerm::constant>(bound).literal;
    if (is<eLiteral::integral>(literal)) {
      const auto& value = as<eLiteral::integral>(literal).value;
      return value.isSigned ? value.value : value.value ^ 0x4000000000000000;
    }
  }
  exact = false;
  return 0;
}

argumentKey rangeKey(const T* type, const eRange* range) {
  argumentKey key{static_cast<std::uint8_t>(type->kind)};
  if (!range) return key;
  bool exact = true;
  const std::int64_t lower = boundKey(range->lower, exact);
  const std::int64_t upper = boundKey(range->upper, exact);
  if (exact) key.lower = lower, key.upper = upper;
  return key;
}

// Any key a type of no conflict at all can have: it is its own.
argumentKey ownKey(const T* type) {
  return {0xff, type};
}

constexpr std::uint8_t basicKindTag = 0xfe;

} // namespace

std::size_t argumentKeyHash::operator()(const argumentKey& key) const {
  std::size_t hash = std::hash<const void*>{}(key.identity);
  hash = hash * 31 + key.tag;
  hash = hash * 1000003 + std::hash<std::int64_t>{}(key.lower);
  return hash * 1000003 + std::hash<std::int64_t>{}(key.upper);
}

std::optional<argumentKey> firstArgumentKey(const T* arrowType) {
  const std::optional<eList<T>> arguments = eTools::_tryGetArguments_arrowType(arrowType);
  if (!arguments || arguments->empty()) return std::nullopt;
  const T* written = (*arguments)[0];
  const std::optional<const T*> actual = actualType(written);
  if (!actual) return std::nullopt; // a sub-domain: compared by its written type
  const T* type = *actual;
  switch (static_cast<T::Kind>(type->kind)) {
  case T::Kind::notypeexpression:
  case T::Kind::typevariable:
  case T::Kind::typeapplication:
  case T::Kind::arrowtype:
    return argumentKey{static_cast<std::uint8_t>(type->kind)};
  case T::Kind::integraltype:
    return rangeKey(type, as<T::integraltype>(type).range);
  case T::Kind::floattype:
    return rangeKey(type, as<T::floattype>(type).range);
  case T::Kind::objecttype:
    return argumentKey{static_cast<std::uint8_t>(type->kind), as<T::objecttype>(type).scope};
  case T::Kind::builtintype:
    return argumentKey{static_cast<std::uint8_t>(type->kind), nullptr,
                       static_cast<std::int64_t>(as<T::builtintype>(type).attributes->runtimeKind)};
  case T::Kind::compoundtype: {
    const void* domain = owningDomainOf(as<T::compoundtype>(type).functors);
    return domain ? argumentKey{static_cast<std::uint8_t>(type->kind), domain} : ownKey(type);
  }
  default: {
    // Told apart by no structure: only two binary kinds of one kind conflict.
    using K = eTypeTools::typeKind;
    const std::optional<K> kind = eTypeTools::_isBasicType(type);
    if (kind && (*kind == K::binarykind || *kind == K::binarynonatomickind))
      return argumentKey{basicKindTag, nullptr, static_cast<std::int64_t>(*kind)};
    return ownKey(type);
  }
  }
}

bool isEqualRangeBounds(const eTerm* a, const eTerm* b) {
  if (is<eTerm::noterm>(a) && is<eTerm::noterm>(b)) return true;
  if (!is<eTerm::constant>(a) || !is<eTerm::constant>(b)) return false;
  return isEqualLiterals(as<eTerm::constant>(a).literal, as<eTerm::constant>(b).literal);
}

bool isSamePredicateNameAndArity(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return getPredicateArityAndName(a) == getPredicateArityAndName(b);
}

bool isPredicateConflicts(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return isSamePredicateNameAndArity(a, b) && isPredicateConflicts_SameNameArity(a, b);
}

bool isPredicateConflicts_SameNameArity(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  const T* first = tryGetArrowType(a);
  const T* second = tryGetArrowType(b);
  if (!first || !second) return false;
  typeComparison comparison;
  return comparison.pushArrows(first, second) && comparison.conflict();
}

bool isConflictArguments(eList<T> a, eList<T> b) {
  typeComparison comparison;
  comparison.pushArguments(a, b);
  return comparison.conflict();
}

bool isConflictTypes(const T* a, const T* b) {
  typeComparison comparison;
  comparison.push(a, b);
  return comparison.conflict();
}

bool isConflictFlowPatterns(const eFlowPattern* a, const eEllipsisType* aEllipsis, const eFlowPattern* b,
                            const eEllipsisType* bEllipsis) {
  if (is<eFlowPattern::anyflowpattern>(a) || is<eFlowPattern::anyflowpattern>(b)) return true;
  return flowListComparison{}.conflict(flowList(a), isEllipsis(aEllipsis), flowList(b),
                                       isEllipsis(bEllipsis));
}

} // namespace cvx::compiler::conflictChecker
