// The member semantics used until the real one is installed: the passes and monitor checks do
// nothing (no constructors are generated, no clauses linked, no monitor diagnostics); the
// look-ups are the real ones of predicateLookUp.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler {

namespace {

using namespace eTree;

// Holds no fields, so one instance can serve every unit and no call depends on an earlier one.
// Each pure virtual of the base has an override here; a new one added there needs one too, or this
// class turns abstract and can no longer be instantiated.
class standInMemberSemantics final : public memberSemantics {
public:
  // With an empty body the unit stays as it was: an interface that supports nothing does not gain
  // the predefined object interface from this pass.
  void interfaceSupports(eCompilationUnit&) override {}
  void objectConstruction(eCompilationUnit&, bool) override {}
  void addGenericSubobjectArgumentsInfoAll(eCompilationUnit&) override {}
  void linkClauses(eCompilationUnit&) override {}
  void initFacts(eCompilationUnit&) override {}
  void initMonitorSupportAll(eCompilationUnit&) override {}
  void checkPredicateDeclaration(const eMemberDeclaration*) override {}
  void checkPredicateClausesAndPropertyImplementationsAll(eClassImplementation*) override {}
  // The property is passed by a mutable reference but left untouched, so no implementation is
  // linked to it here.
  void checkProperty(ePropertyInfo&, eSymbol, eMemberKind) override {}
  void checkIfFactVariableImplementsPropertyAll(eFactInfo&, eSymbol, eMemberKind) override {}

  // These checks return void and would speak only through their reports, so a caller cannot tell
  // an empty check from one that passed.
  void checkMonitorIfAny(eClassDeclaration*) override {}
  void checkMonitorInterfaceSupportIfAny(eScope*, const eScopeExpr*) override {}
  void checkInheritFromMonitorIfAny(const eScopeExpr*) override {}
  void checkPredicatesOrPropertiesFrom(eScope*, const eScopeExpr*) override {}
  void initialMonitorEntryCheck(const eMemberDeclaration*) override {}

  // The caller's yield is handed on as it is; nothing is collected, filtered or reordered on the
  // way.
  void getSupportedScopeAll_nd(eScope* scope, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_nd(scope, yield);
  }
  void getSupportedScopeAll_Class_nd(eClassDeclaration* declaration, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_Class_nd(declaration, yield);
  }
  void getSupportedScopeAll_Impl_nd(eClassImplementation* implementation, eYield<eScope*> yield) override {
    predicateLookUp::_getSupportedScopeAll_Impl_nd(implementation, yield);
  }
  // Unlike the yielding walks above, this gives the whole list at once and by value, so the caller
  // may keep or change the vector.
  std::vector<eScope*> getSupportedScopeList(eClassImplementation* implementation) override {
    return predicateLookUp::supportedScopeListOfImplementation(implementation);
  }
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
  // The boxing comes from boxDeclaration, not predicateLookUp. The list arrives by value, so
  // callers must go on with the returned one.
  eList<eScopeExpr> boxScopeExprList(eList<eScopeExpr> scopes) override {
    return boxDeclaration::_boxScopeExpr_list(scopes);
  }
};

} // namespace

// The local static is built on the first call, and every call returns that same object. It lives
// until the program ends, which suits installMemberSemantics, as that takes no ownership.
memberSemantics& memberSemanticsStandIn() {
  static standInMemberSemantics standIn;
  return standIn;
}

} // namespace cvx::compiler
