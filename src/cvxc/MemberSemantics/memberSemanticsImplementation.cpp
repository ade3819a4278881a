// The member semantics phase 4 runs: object construction, clause linking, fact initialisers, the
// predicate checks, the property semantics, the monitor checks and the generated monitor support,
// with the look-ups of predicateLookUp.
#include "cvxc/MemberSemantics/clausesSemantics.h"
#include "cvxc/MemberSemantics/factSemantics.h"
#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/monitorSupport.h"
#include "cvxc/MemberSemantics/objectSemantics.h"
#include "cvxc/MemberSemantics/predicateChecks.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/MemberSemantics/propertySemantics.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

namespace cvx::compiler {

namespace {

using namespace eTree;

// Puts the free functions of several namespaces behind the virtual memberSemantics interface, so
// that callers depend on the interface alone. The class has no fields: an override hands its
// arguments on unchanged and gives back whatever the function returns. Only the monitor support
// step does more, wrapping the unit in a context first. The class is hidden in an unnamed
// namespace, and other code reaches its one instance through memberSemanticsInForce. The order in
// which the steps run is left to the caller; nothing here records or checks it.
class memberSemanticsImplementation final : public memberSemantics {
public:
  void interfaceSupports(eCompilationUnit& unit) override { objectSemantics::interfaceSupports(unit); }
  void objectConstruction(eCompilationUnit& unit, bool implementationsRun) override {
    objectSemantics::objectConstruction_eCompilationUnit(unit, implementationsRun);
  }
  void addGenericSubobjectArgumentsInfoAll(eCompilationUnit& unit) override {
    objectSemantics::addGenericSubobjectArgumentsInfoAll(unit);
  }
  void linkClauses(eCompilationUnit& unit) override { clausesSemantics::link_Clauses(unit); }
  void initFacts(eCompilationUnit& unit) override { factSemantics::init_Facts(unit); }
  void initMonitorSupportAll(eCompilationUnit& unit) override {
    // The context is a local that holds the unit's address without owning it, so nothing called
    // from here may keep a pointer to the context after the return.
    phase4Context context;
    context.unit = &unit;
    monitorSupport::init_MonitorSupportAll(context);
  }
  void checkPredicateDeclaration(const eMemberDeclaration* member) override {
    predicateChecks::check_PredicateDeclaration(member);
  }
  void checkPredicateClausesAndPropertyImplementationsAll(eClassImplementation* implementation) override {
    predicateChecks::check_PredicateClausesAndPropertyImplementationsAll(implementation);
  }
  // The property information is taken by reference, so what the check records in it is seen by the
  // caller; the name and the member kind travel separately.
  void checkProperty(ePropertyInfo& property, eSymbol name, eMemberKind kind) override {
    propertySemantics::check_Property(property, name, kind);
  }
  void checkIfFactVariableImplementsPropertyAll(eFactInfo& fact, eSymbol name, eMemberKind kind) override {
    propertySemantics::check_IfFactVariableImplementsPropertyAll(fact, name, kind);
  }

  void checkMonitorIfAny(eClassDeclaration* declaration) override {
    monitorSemantics::checkMonitorIfAny_eClassDeclaration(declaration);
  }
  void checkMonitorInterfaceSupportIfAny(eScope* scope, const eScopeExpr* supported) override {
    monitorSemantics::checkMonitorInterfaceSupportIfAny(scope, supported);
  }
  void checkInheritFromMonitorIfAny(const eScopeExpr* inherited) override {
    monitorSemantics::checkInheritFromMonitorIfAny(inherited);
  }
  void checkPredicatesOrPropertiesFrom(eScope* scope, const eScopeExpr* from) override {
    monitorSemantics::checkPredicatesOrProperiesFrom(scope, from);
  }
  void initialMonitorEntryCheck(const eMemberDeclaration* member) override {
    monitorSemantics::initialMonitorEntryCheck(member);
  }

  // Scopes are handed one by one to the yield callback instead of being collected;
  // getSupportedScopeList is the variant that returns a vector.
  void getSupportedScopeAll_nd(eScope* scope, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_nd(scope, yield);
  }
  void getSupportedScopeAll_Class_nd(eClassDeclaration* declaration, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_Class_nd(declaration, yield);
  }
  void getSupportedScopeAll_Impl_nd(eClassImplementation* implementation, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_Impl_nd(implementation, yield);
  }
  // The vector belongs to the caller, but its elements are plain pointers to scopes that stay
  // owned elsewhere.
  std::vector<eScope*> getSupportedScopeList(eClassImplementation* implementation) override {
    return predicateLookUp::supportedScopeListOfImplementation(implementation);
  }
  // Interfaces and implementations have separate look-ups with the same resolution and context
  // parameters, so the caller must already know which kind of scope it holds.
  memberList
  getPredicatesOrPropertiesForPredicateResolution_Interface(eInterfaceDefinition* interface,
                                                            const ePredicateResolution* resolution,
                                                            predicatesResolutionContext context) override {
    return predicateLookUp::_getPredicatesOrPropertiesForPredicateResolution_Interface(interface, resolution,
                                                                                       context);
  }
  memberList getPredicatesOrPropertiesForPredicateResolution_Implementation(
      eClassImplementation* implementation, const ePredicateResolution* resolution,
      predicatesResolutionContext context) override {
    return predicateLookUp::_getPredicatesOrPropertiesForPredicateResolution_Implementation(
        implementation, resolution, context);
  }
  eList<eScopeExpr> boxScopeExprList(eList<eScopeExpr> scopes) override {
    return typeBoxing::_boxScopeExpr_list(scopes);
  }
};

} // namespace

// The instance is a function-local static: it is built at the first call, and each later call
// returns the same object. Callers may keep the reference for the run but must not delete it.
memberSemantics& memberSemanticsInForce() {
  static memberSemanticsImplementation implementation;
  return implementation;
}

} // namespace cvx::compiler
