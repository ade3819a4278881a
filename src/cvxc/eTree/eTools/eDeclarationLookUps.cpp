// Small tests and look-ups on declarations and terms.
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "runtimeCore/symbolTable.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

// Null is accepted so that the result of a look-up can be passed straight in. The kind test makes
// the static_cast valid, and a declaration of another kind gives nullptr.
eDomainInfo* domainOf(const eMemberDeclaration* declaration) {
  return declaration && is<eMemberDeclaration::domain>(declaration)
             ? static_cast<eDomainInfo*>(declaration->info)
             : nullptr;
}

// A string view must not be built from a null pointer, so a missing symbol becomes the empty text.
std::u16string_view symbolText(eSymbol symbol) {
  return symbol ? std::u16string_view(symbol) : std::u16string_view();
}

} // namespace

bool modeWithManySolutions(basicTypes::predicateMode mode) {
  return mode == basicTypes::predicateMode::pm_multi || mode == basicTypes::predicateMode::pm_nondeterm;
}

// The constant qualifies when its value is a type expression term that is a plain type name
// spelled factdb. Only the spelling is compared; a constant without a value term, or with another
// form of type, gives false.
bool isFactDbConstant(const eConstantInfo& constant) {
  const eTerm* value = constant._tryGetValueTerm();
  if (!value || !is<eTerm::typeexpressionterm>(value)) return false;
  const eTypeExpression* type = as<eTerm::typeexpressionterm>(value).type;
  return is<eTypeExpression::typename_>(type) &&
         symbolText(as<eTypeExpression::typename_>(type).name->name.symbol) == u"factdb";
}

bool isInternalFactsInitializer(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  const std::u16string_view name = member->name->name.text;
  return name == u"_class_facts_initializer" || name == u"_object_facts_initializer";
}

// The information must be a predicate's and must name the property it implements; a failed
// dynamic_cast counts as no.
bool isInternalPropertyPredicate(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  const auto* predicate = dynamic_cast<const ePredicateInfo*>(member->info);
  return predicate && predicate->implementationOfPropertyOpt() != nullptr;
}

eList<eMemberDeclaration> _cutOffInternalPropertyPredicates(eList<eMemberDeclaration> members) {
  std::vector<const eMemberDeclaration*> kept;
  for (const eMemberDeclaration* member : members)
    if (!isInternalPropertyPredicate(member)) kept.push_back(member);
  // When nothing was dropped the caller gets its own list back and no new one is built. Otherwise
  // the kept members stay in their order.
  if (kept.size() == members.size()) return members;
  return mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(kept));
}

std::u16string _namespace2DeclarationName_internal(eList<eNamespaceName> path) {
  std::u16string out;
  for (const eNamespaceName* name : path) {
    out += symbolText(name->name.symbol);
    out += u'\\';
  }
  return out;
}

std::u16string _namespace2DeclarationName(eList<eNamespaceName> path) {
  if (!path.empty() && symbolText(path[0]->name.symbol) == u"\\")
    return u"\\" +
           _namespace2DeclarationName_internal(eList<eNamespaceName>{path.items + 1, path.size() - 1});
  return _namespace2DeclarationName_internal(path);
}

eSymbol _scope2DeclarationName(eScope* scope) {
  const std::u16string prefix = _namespace2DeclarationName(scope->eNamespace());
  if (prefix.empty()) return scope->name();
  return runtime::InsertSymbol((prefix + std::u16string(symbolText(scope->name()))).c_str());
}

eDomainInfo* _tryGetDomainInfo_eMemberDeclaration(const eMemberDeclaration* member) {
  using K = eMemberDeclaration::Kind;
  // A domain answers for itself, a functor through the domain it belongs to, and a fact or fact
  // variable through its fact functor. Other members are judged by their type, which gives nullptr
  // unless it leads to a domain.
  switch (static_cast<K>(member->kind)) {
  case K::domain:
    return static_cast<eDomainInfo*>(member->info);
  case K::functor: {
    const auto* functor = dynamic_cast<const eFunctorInfo*>(member->info);
    return functor ? domainOf(functor->_tryGetDomain()) : nullptr;
  }
  case K::fact:
  case K::factvariable: {
    const auto* fact = dynamic_cast<const eFactInfo*>(member->info);
    return fact ? domainOf(fact->factFunctor()->_tryGetDomain()) : nullptr;
  }
  default:
    return domainOf(_tryGetMemberDeclaration_eTypeExpression(_getMemberType(member)));
  }
}

eDomainInfo* _tryGetDomainInfo_eTerm(const eTerm* term) {
  const eTypeExpression* type = _getType(term);
  // A term with a type is decided by that type alone, even if it leads to no domain. Only an
  // untyped term is traced to the member it names.
  if (!is<eTypeExpression::notypeexpression>(type))
    return domainOf(_tryGetMemberDeclaration_eTypeExpression(type));
  // For an application the name sits in the applied term, so that one is looked up instead. One
  // level is unwrapped.
  if (is<eTerm::termapplication>(term)) term = as<eTerm::termapplication>(term).applied;
  const eMemberDeclaration* named = _tryGetMemberDeclaration_eTerm(term);
  return named ? _tryGetDomainInfo_eMemberDeclaration(named) : nullptr;
}

bool isObjectFact_eTerm(const eTerm* term) {
  const eDomainInfo* domain = _tryGetDomainInfo_eTerm(term);
  return domain && domain->isObjectFactDB();
}

// False only for a fact or fact variable that is an object member; members of other kinds give
// true whether or not they belong to an object.
bool isNotObjectFact(const eMemberDeclaration* member) {
  return !((is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member)) &&
           is_ObjectMember(member));
}

std::int32_t _getActualArgumentNumber(std::int32_t number, const eTypeExpression* type) {
  if (!is<eTypeExpression::arrowtype>(type)) return number;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // The number is shifted by the difference between the arrow's present arity and its original
  // one: with 3 arguments originally and 5 now, number 1 becomes 3. The sum is formed in 64 bits
  // so that it cannot overflow before the range check below, which admits 0 up to INT32_MAX and
  // makes the final narrowing exact.
  const std::int64_t actual = std::int64_t(number) + std::int64_t(arrow.arguments->_getArity()) -
                              std::int64_t(arrow.info->originalArity());
  if (actual < 0 || actual > INT32_MAX)
    messageMgr::internalErrorf(_getCursor_eTypeExpression(type), u"%s::%s: Argument number % out of range",
                               u"eTree/eTools", u"getActualArgumentNumber", actual);
  return static_cast<std::int32_t>(actual);
}

} // namespace cvx::compiler::eTree::eTools
