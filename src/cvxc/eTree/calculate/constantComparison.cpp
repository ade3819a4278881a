// The comparison of calculated terms and literals: less, equal, greater, known to differ, or not
// comparable at compile time. Two integrals compare exactly as the numbers they mean; an integral
// and a real compare as reals; characters, strings and binaries in the run time's order; functor
// terms of one domain by functor number, then their arguments lexicographically, as at run time.
// The last argument is followed in a loop, so a list of any length takes no machine stack.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "runtimeCore/termComparison.h"

#include <cstring>

namespace cvx::compiler::specialPredicates {

using namespace eTree;

namespace {

eqResult fromOrder(runtime::CompareResult order) {
  switch (order) {
  case runtime::CompareResult::less:
    return eqResult::lt;
  case runtime::CompareResult::equal:
    return eqResult::eq;
  case runtime::CompareResult::greater:
    return eqResult::gt;
  }
  return eqResult::nocomparable;
}

eqResult fromOrder(basicTypes::compareResult order) {
  return order == basicTypes::compareResult::less
             ? eqResult::lt
             : (order == basicTypes::compareResult::equal ? eqResult::eq : eqResult::gt);
}

bool isNumeric(const eLiteral* l) {
  return is<eLiteral::integral>(l) || is<eLiteral::float_>(l);
}

// The functor a term is, with its arguments: a named term resolved to a functor declaration,
// or an application of one.
struct functorTerm {
  const eFunctorInfo* functor = nullptr;
  termList arguments;
};

const eMemberDeclaration* resolvedMember(const eTerm* named) {
  if (!is<eTerm::namedterm>(named)) return nullptr;
  return as<eTerm::namedterm>(named).selector->info->_tryGetMemberDeclaration();
}

std::optional<functorTerm> tryGetFunctorFromTerm(const eTerm* term) {
  const eTerm* named = term;
  termList arguments;
  if (is<eTerm::termapplication>(term)) {
    const auto& app = as<eTerm::termapplication>(term);
    named = app.applied;
    arguments.assign(app.arguments.begin(), app.arguments.end());
  }
  const eMemberDeclaration* member = resolvedMember(named);
  if (!member || !is<eMemberDeclaration::functor>(member)) return std::nullopt;
  return functorTerm{static_cast<const eFunctorInfo*>(member->info), std::move(arguments)};
}

// The name a named term or the applied name of an application has; nullptr otherwise.
eSymbol nameOf(const eTerm* term, const termList** arguments, termList& storage) {
  if (is<eTerm::namedterm>(term)) {
    *arguments = nullptr;
    return as<eTerm::namedterm>(term).selector->name.symbol;
  }
  if (is<eTerm::termapplication>(term)) {
    const auto& app = as<eTerm::termapplication>(term);
    if (!is<eTerm::namedterm>(app.applied)) return nullptr;
    storage.assign(app.arguments.begin(), app.arguments.end());
    *arguments = &storage;
    return as<eTerm::namedterm>(app.applied).selector->name.symbol;
  }
  return nullptr;
}

// What the comparison of two terms comes to: a result, or two argument lists to compare.
struct step {
  std::optional<eqResult> result;
  termList first, second;
};

step compareFunctors(const functorTerm& a, const functorTerm& b) {
  const eMemberDeclaration* domainA = a.functor->_tryGetDomain();
  const eMemberDeclaration* domainB = b.functor->_tryGetDomain();
  if (domainA->info != domainB->info) return {eqResult::nocomparable, {}, {}};
  const bool listA = a.functor->isListFunctor() || a.functor->isNilFunctor();
  if (listA) {
    const bool consA = a.functor->isListFunctor(), consB = b.functor->isListFunctor();
    if (consA && consB) {
      if (a.arguments.size() != b.arguments.size())
        return {a.arguments.size() < b.arguments.size() ? eqResult::lt : eqResult::gt, {}, {}};
      return {std::nullopt, a.arguments, b.arguments};
    }
    if (consA) return {eqResult::gt, {}, {}};
    if (consB) return {eqResult::lt, {}, {}};
    return {eqResult::eq, {}, {}};
  }
  if (a.functor->hasFunctorValue()) {
    if (a.functor->functorValue() != b.functor->functorValue())
      return {a.functor->functorValue() < b.functor->functorValue() ? eqResult::lt : eqResult::gt, {}, {}};
    return {std::nullopt, a.arguments, b.arguments};
  }
  if (a.functor->isUnionComponent()) return {eqResult::nocomparable, {}, {}};
  return {std::nullopt, a.arguments, b.arguments};
}

step compareNamedTermsAndApplications(const eTerm* a, const eTerm* b) {
  const auto fa = tryGetFunctorFromTerm(a);
  const auto fb = tryGetFunctorFromTerm(b);
  if (fa && fb && fa->functor->_tryGetDomain() && fb->functor->_tryGetDomain())
    return compareFunctors(*fa, *fb);
  const termList* argsA = nullptr;
  const termList* argsB = nullptr;
  termList storageA, storageB;
  const eSymbol nameA = nameOf(a, &argsA, storageA);
  const eSymbol nameB = nameOf(b, &argsB, storageB);
  const bool shapesA = is<eTerm::namedterm>(a) || is<eTerm::termapplication>(a);
  const bool shapesB = is<eTerm::namedterm>(b) || is<eTerm::termapplication>(b);
  if (!shapesA || !shapesB) return {eqResult::nocomparable, {}, {}};
  if (nameA && nameA == nameB) {
    const std::size_t countA = argsA ? argsA->size() : 0, countB = argsB ? argsB->size() : 0;
    if (argsA && argsB) return {std::nullopt, *argsA, *argsB};
    if (countA == 0 && countB == 0) return {eqResult::eq, {}, {}};
  }
  return {eqResult::noteq, {}, {}};
}

eqResult compareBinaryBytes(const eBinary& a, const eBinary& b) {
  if (a.size != b.size) return a.size < b.size ? eqResult::lt : eqResult::gt;
  const int order = a.size == 0 ? 0 : std::memcmp(a.bytes, b.bytes, a.size);
  return order < 0 ? eqResult::lt : (order == 0 ? eqResult::eq : eqResult::gt);
}

} // namespace

eqResult _compareTermList_combineResults(eqResult head, eqResult rest) {
  // Lexicographic, as the run time orders compound terms: the first element that is not equal
  // decides; noteq and nocomparable there make the whole so.
  return head == eqResult::eq ? rest : head;
}

eqResult _compareLiteral(const eLiteral* a, const eLiteral* b) {
  if (is<eLiteral::integral>(a) && is<eLiteral::integral>(b)) {
    return fromOrder(compileTimeIntSupport::_compareExact_ex(as<eLiteral::integral>(a).value,
                                                             as<eLiteral::integral>(b).value));
  }
  if (isNumeric(a) && isNumeric(b))
    return fromOrder(runtime::compareReals(*_tryGetFloat(a), *_tryGetFloat(b)));
  if (a->kind != b->kind) return eqResult::nocomparable;
  if (is<eLiteral::character>(a)) {
    return fromOrder(
        runtime::compareNumbers(as<eLiteral::character>(a).value, as<eLiteral::character>(b).value));
  }
  if (is<eLiteral::string>(a)) {
    const int order = as<eLiteral::string>(a).value.compare(as<eLiteral::string>(b).value);
    return fromOrder(runtime::compareNumbers(order, 0));
  }
  if (is<eLiteral::binary>(a)) {
    const auto& x = as<eLiteral::binary>(a).bytes;
    const auto& y = as<eLiteral::binary>(b).bytes;
    if (x.size() != y.size()) return x.size() < y.size() ? eqResult::lt : eqResult::gt;
    return _compareTerm_list(termList(x.begin(), x.end()), termList(y.begin(), y.end()));
  }
  if (is<eLiteral::nativebinary>(a))
    return compareBinaryBytes(as<eLiteral::nativebinary>(a).value, as<eLiteral::nativebinary>(b).value);
  return eqResult::nocomparable;
}

eqResult _compareTerm_list(const termList& a, const termList& b) {
  if (a.empty() && b.empty()) return eqResult::eq;
  if (a.size() != b.size()) return eqResult::noteq;
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    const eqResult r = _compareTerm(a[i], b[i]);
    if (r != eqResult::eq) return r;
  }
  return _compareTerm(a.back(), b.back());
}

eqResult _compareTerm(const eTerm* a, const eTerm* b) {
  calculate::depthLevel level;
  if (level.tooDeep()) return eqResult::nocomparable;
  for (;;) {
    if (is<eTerm::constant>(a) && is<eTerm::constant>(b))
      return _compareLiteral(as<eTerm::constant>(a).literal, as<eTerm::constant>(b).literal);
    step s = compareNamedTermsAndApplications(a, b);
    if (s.result) return *s.result;
    if (s.first.empty() && s.second.empty()) return eqResult::eq;
    if (s.first.size() != s.second.size()) return eqResult::noteq;
    // Every argument but the last by a nested comparison; the last in this loop.
    for (std::size_t i = 0; i + 1 < s.first.size(); ++i) {
      const eqResult r = _compareTerm(s.first[i], s.second[i]);
      if (r != eqResult::eq) return r;
    }
    a = s.first.back();
    b = s.second.back();
  }
}

} // namespace cvx::compiler::specialPredicates
