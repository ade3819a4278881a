// The member semantics that phase 4 needs but does not own: the passes that the phase-4 driver
// runs between its own steps (interface supports, object construction, clause linking, fact and
// monitor set-up, predicate and property checks), the monitor checks made while scopes are
// linked, and the look-ups of supported scopes and of the predicates a resolution names.
//
// Phase 4 reaches all of it through this one interface. `installedMemberSemantics` gives the
// implementation in force: the member semantics' own (MemberSemantics/). Tests and benchmarks
// may install a recording double with `installMemberSemantics`.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <vector>

namespace cvx::compiler {

class memberSemantics {
public:
  using eClassDeclaration = eTree::eClassDeclaration;
  using eClassImplementation = eTree::eClassImplementation;
  using eCompilationUnit = eTree::eCompilationUnit;
  using eInterfaceDefinition = eTree::eInterfaceDefinition;
  using eMemberDeclaration = eTree::eMemberDeclaration;
  using eScope = eTree::eScope;
  using eScopeExpr = eTree::eScopeExpr;
  using ePredicateResolution = eTree::ePredicateResolution;
  using memberList = std::vector<const eMemberDeclaration*>;

  // Where a resolution look-up is made: it decides whether facts and properties count.
  enum class predicatesResolutionContext {
    prc_delegation,
    prc_predicatesfrom,
    prc_propertiesfrom,
    prc_predicateresolve,
    prc_others
  };

  virtual ~memberSemantics() = default;

  // --- Passes the driver runs (in the order of its steps) ------------------------------------------
  // Each new interface definition that supports nothing and is not a predefined interface is made
  // to support the predefined object interface.
  virtual void interfaceSupports(eCompilationUnit& unit) = 0;
  // Default and equivalent constructors of the new class declarations, then the implementations.
  virtual void objectConstruction(eCompilationUnit& unit, bool implementationsRun) = 0;
  // Each class implementation records the type arguments of the generic classes it inherits.
  virtual void addGenericSubobjectArgumentsInfoAll(eCompilationUnit& unit) = 0;
  // The clauses of each class implementation that has a declaration are linked to their members.
  virtual void linkClauses(eCompilationUnit& unit) = 0;
  // Fact representation and the generated fact initialisers of each class implementation.
  virtual void initFacts(eCompilationUnit& unit) = 0;
  // The monitor support of each monitor class implementation.
  virtual void initMonitorSupportAll(eCompilationUnit& unit) = 0;
  // Checks of one predicate or constructor declaration; of one implementation's clauses and
  // property implementations.
  virtual void checkPredicateDeclaration(const eMemberDeclaration* member) = 0;
  virtual void checkPredicateClausesAndPropertyImplementationsAll(eClassImplementation* implementation) = 0;
  // Checks one property declaration (its member `name` and kind) and links its implementation.
  virtual void checkProperty(eTree::ePropertyInfo& property, eTree::eSymbol name,
                             eTree::eMemberKind kind) = 0;
  // Checks the properties of that name and kind that a fact variable implements.
  virtual void checkIfFactVariableImplementsPropertyAll(eTree::eFactInfo& fact, eTree::eSymbol name,
                                                        eTree::eMemberKind kind) = 0;

  // --- Monitor checks made while scopes are linked (each reports its own error) --------------------
  // c380: a monitor class that constructs objects.
  virtual void checkMonitorIfAny(eClassDeclaration* declaration) = 0;
  // c381: a non-monitor interface that supports a monitor interface.
  virtual void checkMonitorInterfaceSupportIfAny(eScope* scope, const eScopeExpr* supported) = 0;
  // c382: inheriting from a class that constructs monitor objects.
  virtual void checkInheritFromMonitorIfAny(const eScopeExpr* inherited) = 0;
  // c385: a non-monitor interface taking predicates or properties from a monitor interface.
  virtual void checkPredicatesOrPropertiesFrom(eScope* scope, const eScopeExpr* from) = 0;
  // The entry mode of a public predicate or property of a monitor scope.
  virtual void initialMonitorEntryCheck(const eMemberDeclaration* member) = 0;

  // --- Look-ups ----------------------------------------------------------------------------------------
  // Every interface the scope supports, directly or further up, each once, not the scope itself.
  virtual void getSupportedScopeAll_nd(eScope* scope, eTree::eYield<eScope*> yield) = 0;
  // The same from a class declaration's construction interface (itself included); nothing for a
  // class without one.
  virtual void getSupportedScopeAll_Class_nd(eClassDeclaration* declaration,
                                             eTree::eYield<eScope*> yield) = 0;
  // The supported scopes of an implementation as look-up sees them.
  virtual void getSupportedScopeAll_Impl_nd(eClassImplementation* implementation,
                                            eTree::eYield<eScope*> yield) = 0;
  // The interfaces an implementation supports: the construction interface first, then the other
  // supports entries, then level by level what those support, each once.
  virtual std::vector<eScope*> getSupportedScopeList(eClassImplementation* implementation) = 0;
  // The members of the interface (and of the interfaces it supports) that the resolution names,
  // without repeats; empty means "not found".
  virtual memberList
  getPredicatesOrPropertiesForPredicateResolution_Interface(eInterfaceDefinition* interface,
                                                            const ePredicateResolution* resolution,
                                                            predicatesResolutionContext context) = 0;
  // The same for a class implementation, its facts and properties counted as the context says.
  virtual memberList
  getPredicatesOrPropertiesForPredicateResolution_Implementation(eClassImplementation* implementation,
                                                                 const ePredicateResolution* resolution,
                                                                 predicatesResolutionContext context) = 0;
  // The scope expressions in order, each type argument boxed.
  virtual eTree::eList<eScopeExpr> boxScopeExprList(eTree::eList<eScopeExpr> scopes) = 0;
};

// The member semantics in force: the installed one, else the member semantics' own.
memberSemantics& installedMemberSemantics();
// The member semantics' own implementation (MemberSemantics/).
memberSemantics& memberSemanticsInForce();
// Installs `semantics` (not owned; null restores the own implementation); returns the previous one.
memberSemantics* installMemberSemantics(memberSemantics* semantics);

} // namespace cvx::compiler
