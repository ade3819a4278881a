// The first thing phase 4 does to compound domains: each gets its initial update (its functor
// count, its functors bound to it); a functorless union then has each alternative made a struct
// domain of its own, named after the union and the alternative ("u_a" for the alternative a of u),
// added to the union's scope and linked back to the union. The alternative's functor is kept and
// moved into its new domain: it returns that domain and has the C calling convention.
#include "cvxc/Semantics/domainSemantics.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/symbolTable.h"

#include <utility>
#include <vector>

namespace cvx::compiler::domainSemantics {

using namespace eTree;

namespace {

struct functorlessUnion {
  const eMemberDeclaration* declaration;
  const eTypeExpression* declaredType;
};

eName structName(const eMemberDeclaration* unionDeclaration, const eMemberDeclaration* functor) {
  const eName& outer = unionDeclaration->name->name;
  const eName& inner = functor->name->name;
  const std::u16string symbol = std::u16string(outer.symbol) + u"_" + std::u16string(inner.symbol);
  const std::u16string text = std::u16string(outer.text) + u"_" + std::u16string(inner.text);
  return eName{runtime::InsertSymbol(symbol), currentRegion().copyText(text)};
}

// The functor's type now returns the struct domain, with the C calling convention.
void moveFunctorToStruct(const eMemberDeclaration* functor, const eName& name) {
  auto* info = static_cast<eFunctorInfo*>(functor->info);
  const eTypeExpression* type = info->_getType();
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalErrorf(info->_getCursor(), u"%s: Arrow type is expected: '%s'",
                               u"domainSemantics::mk_structFunctorType",
                               eTools::_typeExpression2Message(type));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  arrow.info->resetCallingConvention(eCallingConvention::cc_c);
  const eTypeName* result =
      mk_eTypeName(eTypeNameInfo::_new(info->_getCursor()), mkScopeExprOpt::noscope(), name);
  info->sem_unionComponentUpdate(mkTypeExpression::arrowtype(
      arrow.info, arrow.arguments, arrow.ellipsis, mkTypeExpression::typename_(result), arrow.flowPattern));
}

eDomainInfo* normalizeAlternative(eDomainInfo& unionInfo, const eMemberDeclaration* unionDeclaration,
                                  const eMemberDeclaration* functor, const eTerm* alignment) {
  const eName name = structName(unionDeclaration, functor);
  moveFunctorToStruct(functor, name);
  eScope* scope = unionInfo.getOwnScope();
  const eTypeExpression* type =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functor}), eTools::_copyTerm(alignment));
  eDomainInfo* structure =
      eDomainInfo::_new_compound(unionInfo._getCursor(), 0, name.text, scope, type, 1, {});
  const eMemberDeclaration* declaration = mkMemberDeclaration::domain(structure, mk_eMemberName(name), {});
  if (scope && scope->_scopeSupport()) scope->_scopeSupport()->addDomain(declaration);
  structure->sem_initialUpdate(declaration);
  structure->unionSelfDomainLinkOpt(&unionInfo);
  return structure;
}

void normalizeFunctorlessUnionAll(const std::vector<functorlessUnion>& unions) {
  for (const functorlessUnion& entry : unions) {
    if (!is<eMemberDeclaration::domain>(entry.declaration) ||
        !is<eTypeExpression::compoundtype>(entry.declaredType))
      continue;
    auto* unionInfo = static_cast<eDomainInfo*>(entry.declaration->info);
    const auto& compound = as<eTypeExpression::compoundtype>(entry.declaredType);
    regionGuard region(unionInfo->holderRegion());
    std::vector<const eDomainInfo*> components;
    for (const eMemberDeclaration* functor : compound.functors)
      components.push_back(normalizeAlternative(*unionInfo, entry.declaration, functor, compound.alignment));
    unionInfo->unionComponents(mkList<eDomainInfo>(std::span<const eDomainInfo* const>(components)));
  }
}

// Domains made complete where they were built (the built-in ones, the inline domains) have their
// functors bound already.
bool isUpdated(const eDomainInfo& domain) {
  const eTypeExpression* type = domain._getType();
  if (!is<eTypeExpression::compoundtype>(type)) return false;
  for (const eMemberDeclaration* functor : as<eTypeExpression::compoundtype>(type).functors)
    if (static_cast<const eFunctorInfo*>(functor->info)->_tryGetDomain()) return true;
  return false;
}

} // namespace

void initialUpdateOfCompoundDomains(phase4Context& context, bool implementationsRun) {
  std::vector<const eMemberDeclaration*> domains;
  for (eScope* scope : passScopes(context.unit, implementationsRun))
    if (eScopeSupport* support = scope->_scopeSupport())
      support->_getDomain_nd([&](const eMemberDeclaration* domain) {
        domains.push_back(domain);
        return true;
      });
  std::vector<functorlessUnion> unions;
  for (const eMemberDeclaration* domain : domains) {
    auto* info = domain->info->asDomainInfo();
    if (!info || isUpdated(*info)) continue;
    if (info->isFunctorlessUnion()) unions.push_back({domain, info->_getType()});
    info->sem_initialUpdate(domain);
  }
  normalizeFunctorlessUnionAll(unions);
}

} // namespace cvx::compiler::domainSemantics
