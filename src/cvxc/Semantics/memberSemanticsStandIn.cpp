// The member semantics used until the real one is installed: the passes and monitor checks do
// nothing (no constructors are generated, no clauses linked, no monitor diagnostics), the
// supported-scope look-ups follow the resolved supports lists breadth first, each scope once, and
// a resolution finds the members of its name whose arity (when written) and kind (predicate or
// function, when written) match.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTreeMake.h"

#include <unordered_set>

namespace cvx::compiler {

namespace {

using namespace eTree;

// Yields the scopes of `level`, then level by level the interfaces their supports lists name,
// skipping those in `seen`; false when the receiver stopped.
bool breadthFirstSupports(std::vector<eScope*> level, std::unordered_set<eScope*>& seen,
                          eYield<eScope*> yield) {
  while (!level.empty()) {
    std::vector<eScope*> next;
    for (eScope* scope : level) {
      if (!yield(scope)) return false;
      eScopeSupport* support = scope->_scopeSupport();
      if (!support) continue;
      for (eScope* supported : support->_getSupportedInterfaceScopeList())
        if (seen.insert(supported).second) next.push_back(supported);
    }
    level = std::move(next);
  }
  return true;
}

// The interfaces `start` supports, directly or further up; `start` first when `withStart`.
void supportedFrom(eScope* start, bool withStart, eYield<eScope*> yield) {
  std::unordered_set<eScope*> seen{start};
  std::vector<eScope*> first;
  if (withStart) {
    first.push_back(start);
  } else if (eScopeSupport* support = start->_scopeSupport()) {
    for (eScope* supported : support->_getSupportedInterfaceScopeList())
      if (seen.insert(supported).second) first.push_back(supported);
  }
  breadthFirstSupports(std::move(first), seen, yield);
}

bool isFunctionMember(const eMemberDeclaration* member) {
  return is<eMemberDeclaration::predicate>(member) &&
         eTools::_isReturnType_arrowType(member->info->_getType()) != nullptr;
}

bool matchesResolution(const eMemberDeclaration* member, const ePredicateResolution* resolution,
                       memberSemantics::predicatesResolutionContext context) {
  using ctx = memberSemantics::predicatesResolutionContext;
  const bool isFact = is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member);
  const bool isProperty = is<eMemberDeclaration::property>(member);
  const bool isPredicate =
      is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member);
  if (context == ctx::prc_propertiesfrom) {
    if (!isProperty) return false;
  } else if (!isPredicate && !(isFact && context == ctx::prc_others) &&
             !(isProperty && (context == ctx::prc_delegation || context == ctx::prc_others))) {
    return false;
  }
  using written = ePredicateResolutionProperties::predicateresolutionproperties;
  if (!is<written>(resolution->properties)) return true;
  const written& properties = as<written>(resolution->properties);
  const auto arity = static_cast<std::uint32_t>(member->info->getArity());
  if (properties.arity != noArity && arity != noArity && arity != properties.arity) return false;
  if (isProperty) return true;
  const bool wantsFunction = properties.predicateOrFunction == basicTypes::predicateOrFunction::functionkind;
  return wantsFunction == isFunctionMember(member);
}

void resolutionMatches(eScope* scope, const ePredicateResolution* resolution,
                       memberSemantics::predicatesResolutionContext context, memberSemantics::memberList& out,
                       std::unordered_set<const eMemberDeclaration*>& seen) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  support->_getMemberDeclaration_nd(resolution->name.symbol, noArity, [&](const eMemberDeclaration* member) {
    if (matchesResolution(member, resolution, context) && seen.insert(member).second) out.push_back(member);
    return true;
  });
}

class standInMemberSemantics final : public memberSemantics {
public:
  void interfaceSupports(eCompilationUnit&) override {}
  void objectConstruction(eCompilationUnit&, bool) override {}
  void addGenericSubobjectArgumentsInfoAll(eCompilationUnit&) override {}
  void linkClauses(eCompilationUnit&) override {}
  void initFacts(eCompilationUnit&) override {}
  void initMonitorSupportAll(eCompilationUnit&) override {}
  void checkPredicateDeclaration(const eMemberDeclaration*) override {}
  void checkPredicateClausesAndPropertyImplementationsAll(eClassImplementation*) override {}
  void checkProperty(ePropertyInfo&, eSymbol, eMemberKind) override {}
  void checkIfFactVariableImplementsPropertyAll(eFactInfo&, eSymbol, eMemberKind) override {}

  void checkMonitorIfAny(eClassDeclaration*) override {}
  void checkMonitorInterfaceSupportIfAny(eScope*, const eScopeExpr*) override {}
  void checkInheritFromMonitorIfAny(const eScopeExpr*) override {}
  void checkPredicatesOrPropertiesFrom(eScope*, const eScopeExpr*) override {}
  void initialMonitorEntryCheck(const eMemberDeclaration*) override {}

  void getSupportedScopeAll_nd(eScope* scope, eYield<eScope*> yield) override {
    supportedFrom(scope, false, yield);
  }
  void getSupportedScopeAll_Class_nd(eClassDeclaration* declaration, eYield<eScope*> yield) override {
    auto* scope = static_cast<eClassDeclarationScope*>(declaration);
    if (eInterfaceDefinition* construction = scope->_tryGetConstructionInterfaceDefinition())
      supportedFrom(construction, true, yield);
  }
  void getSupportedScopeAll_Impl_nd(eClassImplementation* implementation, eYield<eScope*> yield) override {
    for (eScope* scope : getSupportedScopeList(implementation))
      if (!yield(scope)) return;
  }
  std::vector<eScope*> getSupportedScopeList(eClassImplementation* implementation) override {
    std::vector<eScope*> first;
    std::unordered_set<eScope*> seen;
    auto* scope = static_cast<eClassImplementationScope*>(implementation);
    if (eClassDeclarationScope* declaration = scope->_tryGetClassDeclaration())
      if (eInterfaceDefinition* construction = declaration->_tryGetConstructionInterfaceDefinition()) {
        first.push_back(construction);
        seen.insert(construction);
      }
    for (eScope* supported : scope->_scopeSupport()->_getSupportedInterfaceScopeList())
      if (seen.insert(supported).second) first.push_back(supported);
    std::vector<eScope*> all;
    breadthFirstSupports(std::move(first), seen, [&](eScope* s) {
      all.push_back(s);
      return true;
    });
    return all;
  }
  memberList
  getPredicatesOrPropertiesForPredicateResolution_Interface(eInterfaceDefinition* interface,
                                                            const ePredicateResolution* resolution,
                                                            predicatesResolutionContext context) override {
    memberList found;
    std::unordered_set<const eMemberDeclaration*> seen;
    supportedFrom(interface, true, [&](eScope* scope) {
      resolutionMatches(scope, resolution, context, found, seen);
      return true;
    });
    return found;
  }
  memberList getPredicatesOrPropertiesForPredicateResolution_Implementation(
      eClassImplementation* implementation, const ePredicateResolution* resolution,
      predicatesResolutionContext context) override {
    memberList found;
    std::unordered_set<const eMemberDeclaration*> seen;
    resolutionMatches(implementation, resolution, context, found, seen);
    for (eScope* scope : getSupportedScopeList(implementation))
      resolutionMatches(scope, resolution, context, found, seen);
    return found;
  }
  eList<eScopeExpr> boxScopeExprList(eList<eScopeExpr> scopes) override {
    std::vector<const eScopeExpr*> boxed;
    for (const eScopeExpr* scope : scopes) {
      std::vector<const eTypeExpression*> arguments;
      for (const eTypeExpression* argument : scope->parameters)
        arguments.push_back(boxDeclaration::_boxTypeExpression(argument));
      boxed.push_back(
          mk_eScopeExpr(scope->info, scope->namespacePath, scope->name,
                        mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments))));
    }
    return mkList<eScopeExpr>(std::span<const eScopeExpr* const>(boxed));
  }
};

} // namespace

memberSemantics& memberSemanticsStandIn() {
  static standInMemberSemantics standIn;
  return standIn;
}

} // namespace cvx::compiler
