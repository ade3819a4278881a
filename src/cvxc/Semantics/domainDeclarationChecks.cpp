// Type parameters of domain declarations. The definition is walked on an explicit stack (types
// nest as deep as the parser allows); the types of a compound domain's functors are walked too.
#include "cvxc/Semantics/domainSemantics.h"
#include "cvxc/Semantics/typeWalk.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::domainSemantics {

using namespace eTree;

namespace {

struct parameterRecord {
  const eTypeVariable::name* variable;
  bool used = false;
};

const eTypeVariable::name* named(const eTypeVariable* variable) {
  return is<eTypeVariable::name>(variable) ? &as<eTypeVariable::name>(variable) : nullptr;
}

bool sameVariable(const eTypeVariable::name& a, const eTypeVariable::name& b) {
  return a.variable.symbol == b.variable.symbol && a.isScopeParameter == b.isScopeParameter;
}

bool needsFixedArguments(const eTypeExpression* type) {
  if (!is<eTypeExpression::arrowtype>(type)) return false;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const auto convention = eTools::_tryGetCallingConvention_arrowType(type);
  return is<eEllipsisType::ellipsis>(arrow.ellipsis) && arrow.arguments->_getListOrEmpty().empty() &&
         convention && *convention != eCallingConvention::cc_ravave;
}

// The types of a compound type's functors, added to the walk.
void walkFunctorTypes(const eTypeExpression* type, typeWalk& walk) {
  const eList<eMemberDeclaration> functors = as<eTypeExpression::compoundtype>(type).functors;
  for (std::uint32_t i = functors.size(); i-- > 0;) {
    const eTypeExpression* functorType = functors[i]->info->_getMayBeNormalizedType();
    if (is<eTypeExpression::arrowtype>(functorType))
      walk.inside(as<eTypeExpression::arrowtype>(functorType).arguments->_getListOrEmpty());
  }
}

// The domain a type names without a scope qualifier: one of the declaring scope or of the class it
// implements, whose scope parameters are the declaring scope's own by name.
eDomainInfo* unqualifiedDomain(const eTypeExpression* type) {
  const eTypeName* name = is<eTypeExpression::typename_>(type) ? as<eTypeExpression::typename_>(type).name
                          : is<eTypeExpression::typeapplication>(type)
                              ? as<eTypeExpression::typeapplication>(type).name
                              : nullptr;
  if (!name || !is<eScopeExprOpt::noscope>(name->scope) || !name->info || !name->info->isDeclared())
    return nullptr;
  return name->info->domainInfo();
}

// The scope parameters that the definitions of the named domain and of the domains it names in
// turn use: a domain that holds such a domain needs their type libraries too.
void scopeParametersReached(const eDomainInfo& self, eDomainInfo* first,
                            std::unordered_set<const void*>& visited,
                            std::vector<const eTypeVariable*>& reached) {
  std::vector<eDomainInfo*> domains{first};
  while (!domains.empty()) {
    eDomainInfo* domain = domains.back();
    domains.pop_back();
    if (domain == &self || !visited.insert(domain).second || !domain->_getType()) continue;
    typeWalk().run(mkList<eTypeExpression>({domain->_getType()}),
                   [&](const eTypeExpression* next, typeWalk& walk) {
                     if (is<eTypeExpression::compoundtype>(next)) return walkFunctorTypes(next, walk);
                     if (eDomainInfo* further = unqualifiedDomain(next)) return domains.push_back(further);
                     if (!is<eTypeExpression::typevariable>(next)) return;
                     const eTypeVariable* variable = as<eTypeExpression::typevariable>(next).variable;
                     if (const eTypeVariable::name* name = named(variable); name && name->isScopeParameter)
                       reached.push_back(variable);
                   });
  }
}

} // namespace

void check_DomainDeclaration(eDomainInfo& domain, eList<eTypeVariable> parameters) {
  const eTypeExpression* type = domain._getType();
  if (needsFixedArguments(type))
    domain.errorAndContinue(domain._getCursor(),
                            message::needfixedarguments(eTools::_domain2Message(&domain)));

  // Without parameters only a type variable in the definition gives something to do; the linker
  // noted whether the definition, its functors' types included, holds one. In a generic scope a
  // domain it names may hold the scope's parameters.
  eScopeSupport* scope = domain.getOwnScope() ? domain.getOwnScope()->_scopeSupport() : nullptr;
  const bool genericScope = scope && !scope->parameterList().empty();
  if (parameters.empty() && domain.typeHoldsNoVariable() && !genericScope) return;

  std::vector<parameterRecord> records;
  for (const eTypeVariable* parameter : parameters) {
    const eTypeVariable::name* variable = named(parameter);
    if (!variable) continue;
    const bool repeated = std::any_of(records.begin(), records.end(), [&](const parameterRecord& r) {
      return sameVariable(*r.variable, *variable);
    });
    if (repeated)
      messageMgr::errorAndContinue(eTools::_getCursor_eTypeVariable(parameter),
                                   message::domainpolymorpicparametersredefinition());
    else
      records.push_back({variable});
    domain.addParameter(parameter);
  }

  std::vector<const eTypeVariable*> globals;
  // A parameter of the declaring scope that the type uses, or that a domain it names uses, becomes
  // a further parameter of the domain (after the declared ones), so its type library travels with
  // the domain's.
  const auto addGlobal = [&](const eTypeVariable* variable) {
    const eTypeVariable::name& name = as<eTypeVariable::name>(variable);
    const bool seen = std::any_of(globals.begin(), globals.end(), [&](const eTypeVariable* g) {
      return as<eTypeVariable::name>(g).variable.symbol == name.variable.symbol;
    });
    if (!seen && scope && scope->isParameterFromDeclaration(variable)) globals.push_back(variable);
  };
  std::unordered_set<const void*> reported, visitedDomains;
  std::vector<const eTypeVariable*> reached;
  typeWalk().run(mkList<eTypeExpression>({type}), [&](const eTypeExpression* next, typeWalk& walk) {
    if (is<eTypeExpression::compoundtype>(next)) return walkFunctorTypes(next, walk);
    if (genericScope)
      if (eDomainInfo* other = unqualifiedDomain(next)) {
        reached.clear();
        scopeParametersReached(domain, other, visitedDomains, reached);
        for (const eTypeVariable* variable : reached) addGlobal(variable);
      }
    if (!is<eTypeExpression::typevariable>(next)) return;
    const eTypeVariable* variable = as<eTypeExpression::typevariable>(next).variable;
    const eTypeVariable::name* name = named(variable);
    bool known = false;
    if (name)
      for (parameterRecord& record : records)
        if (sameVariable(*record.variable, *name)) record.used = known = true;
    if (known) return;
    if (name && name->isScopeParameter) return addGlobal(variable);
    const void* info = name ? static_cast<const void*>(name->info)
                            : static_cast<const void*>(as<eTypeVariable::anonymous>(variable).info);
    if (reported.insert(info).second)
      domain.errorAndContinue(
          eTools::_getCursor_eTypeVariable(variable),
          message::notdeclaredpolymorpicparameters(eTools::_typeVariable2Message(variable)));
  });
  for (const eTypeVariable* global : globals) domain.addParameter(global);

  if (is<eTypeExpression::objecttype>(type)) return;
  for (const parameterRecord& record : records)
    if (!record.used && !eTools::isUndescoredName(record.variable->variable.text))
      messageMgr::warning(
          eTools::_getCursor_eTypeVariable(record.variable),
          message::superfluouspolymorpicparameter(eTools::_typeVariable2Message(record.variable)));
}

} // namespace cvx::compiler::domainSemantics
