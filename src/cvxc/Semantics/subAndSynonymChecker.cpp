// Resolution of sub-domains and synonyms. A domain in progress carries the information's
// unfolding mark; the domains its type names are resolved before it, leaves first, on an explicit
// stack in the order the unfolding meets them, so a chain of any length costs no machine frame
// per link and a cycle is reported at the domain the chain comes back to.
#include "cvxc/Semantics/subAndSynonymChecker.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::subAndSynonymChecker {

using namespace eTree;

namespace {

struct domainRef {
  eDomainInfo* info;
  const eMemberDeclaration* declaration;
};

std::optional<domainRef> linkedDomain(const eTypeName* name) {
  const eMemberDeclaration* declaration = eTools::_tryGetMemberDeclaration_eTypeName(name);
  if (!declaration || !is<eMemberDeclaration::domain>(declaration)) return std::nullopt;
  auto* info = declaration->info->asDomainInfo();
  if (!info) return std::nullopt;
  return domainRef{info, declaration};
}

void reportRecursion(const domainRef& domain) {
  domain.info->errorAndContinue(domain.info->_getCursor(), message::recursivedeclaration(std::u16string(
                                                               domain.declaration->name->name.text)));
}

// The first domain the unfolding of `type` would resolve that is neither resolved nor in
// progress; its unfolding mark is set on the way (it is in progress from then on).
std::optional<domainRef> firstUnstartedDependency(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return firstUnstartedDependency(as<eTypeExpression::formallynamedtype>(type).type);
  case K::boxtype:
    return firstUnstartedDependency(as<eTypeExpression::boxtype>(type).type);
  case K::typename_:
  case K::typeapplication: {
    const eTypeName* name = is<eTypeExpression::typename_>(type)
                                ? as<eTypeExpression::typename_>(type).name
                                : as<eTypeExpression::typeapplication>(type).name;
    const std::optional<domainRef> domain = linkedDomain(name);
    if (domain && domain->info->setUnfolding_dt()) return domain;
    return std::nullopt;
  }
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    eList<eTypeExpression> arguments;
    if (arrow.arguments->_tryGetList(arguments))
      for (const eTypeExpression* argument : arguments)
        if (auto domain = firstUnstartedDependency(argument)) return domain;
    return firstUnstartedDependency(arrow.returnType);
  }
  default:
    return std::nullopt;
  }
}

bool isUniqueType(const eDomainInfo& domain, const eTypeExpression* type) {
  return builtIn::embeddedScopesBuilder::isBasicBuiltin(domain) || is<eTypeExpression::compoundtype>(type);
}

bool shouldBeSetAsSuperType(const eTypeExpression* type) {
  // A chain of names is followed in a loop, each domain once.
  std::unordered_set<const eDomainInfo*> seen;
  while (true) {
    if (is<eTypeExpression::integraltype>(type) || is<eTypeExpression::floattype>(type) ||
        is<eTypeExpression::builtintype>(type))
      return true;
    if (is<eTypeExpression::boxtype>(type)) {
      type = as<eTypeExpression::boxtype>(type).type;
      continue;
    }
    if (!is<eTypeExpression::typename_>(type)) return false;
    const std::optional<domainRef> domain = linkedDomain(as<eTypeExpression::typename_>(type).name);
    if (!domain || domain->info->errorFlag() || !seen.insert(domain->info).second) return false;
    if (domain->info->_tryGetSuperType()) return true;
    type = domain->info->_getType();
  }
}

// Classifies a domain whose unfolding mark is set and whose dependencies are resolved.
void resolve_domainType(eDomainInfo& domain, const eTypeExpression* type) {
  if (isUniqueType(domain, type)) {
    domain.setUniqueType(type);
    return;
  }
  const eTypeExpression* unfolded = _unfoldSynonymType(type);
  if (domain.errorFlag()) return;
  domain.setSynonymType(unfolded);
  if (domain.getArity() == 0 && shouldBeSetAsSuperType(unfolded)) domain.setSuperType(unfolded);
}

// Resolves `root` (already marked in progress) after the domains its type names, leaves first.
void resolveMarked(domainRef root) {
  std::vector<domainRef> stack{root};
  while (!stack.empty()) {
    const domainRef top = stack.back();
    if (std::optional<domainRef> dependency = firstUnstartedDependency(top.info->_getType())) {
      stack.push_back(*dependency);
      continue;
    }
    stack.pop_back();
    resolve_domainType(*top.info, top.info->_getType());
  }
}

void resolve_domain(domainRef domain) {
  if (domain.info->isUnfolded_dt()) return;
  if (domain.info->setUnfolding_dt())
    resolveMarked(domain);
  else
    reportRecursion(domain);
}

// A synonym's stored type and its parameters; the domain is resolved first when it is not.
bool tryGetSynonymAndParameters(const eTypeName* name, const eTypeExpression*& synonym,
                                eList<eTypeVariable>& parameters) {
  const std::optional<domainRef> domain = linkedDomain(name);
  if (!domain) return false;
  resolve_domain(*domain);
  parameters = as<eMemberDeclaration::domain>(domain->declaration).parameters;
  synonym = domain->info->_tryGetSynonymType();
  return synonym != nullptr;
}

} // namespace

void resolveSubAndSynonyms(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::domain>(member)) return;
  if (auto* info = member->info->asDomainInfo()) resolve_domain({info, member});
}

const eTypeExpression* _unfoldSynonymType(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  const eTypeExpression* synonym = nullptr;
  eList<eTypeVariable> parameters;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype: {
    const auto& named = as<eTypeExpression::formallynamedtype>(type);
    return mkTypeExpression::formallynamedtype(_unfoldSynonymType(named.type), named.formalName);
  }
  case K::typename_: {
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    if (tryGetSynonymAndParameters(name, synonym, parameters)) return synonym;
    return mkTypeExpression::typename_(name);
  }
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    if (tryGetSynonymAndParameters(application.name, synonym, parameters))
      return eTools::_substituteTypeVariables(application.parameters, parameters, synonym);
    return mkTypeExpression::typeapplication(application.name, application.parameters);
  }
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    eList<eTypeExpression> arguments;
    if (arrow.arguments->_tryGetList(arguments))
      for (const eTypeExpression* argument : arguments) _unfoldSynonymType(argument);
    return mkTypeExpression::arrowtype(arrow.info, arrow.arguments, arrow.ellipsis,
                                       _unfoldSynonymType(arrow.returnType), arrow.flowPattern);
  }
  case K::boxtype:
    return mkTypeExpression::boxtype(_unfoldSynonymType(as<eTypeExpression::boxtype>(type).type));
  case K::compoundtype:
  case K::builtintype:
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"Cannot unfold ",
                              eTools::_typeExpression2Message(type),
                              u", It must be handled at declaration level");
  default:
    return type;
  }
}

} // namespace cvx::compiler::subAndSynonymChecker
