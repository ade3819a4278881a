// What the semantic tree asks of the analyses built over it, as one object: scope linking's
// conflict and usage rules and its compile-time calculation (phase 4), the interface domains of the
// global class, the flow variants of anyflow predicates (phase 6), type analysis's equality and
// subtype tests (phase 7) and the cut modes that no phase stored yet (phase 9). The driver composes
// it from the phases and puts it in force while a source file compiles; tests put in force their
// own. A service left empty gets the tree's own stand-in (see each service's declaration).
#pragma once

#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eSubtypes.h"

namespace cvx::compiler::calculate {
class calculateServices;
}

namespace cvx::compiler::eTree {

struct treeServices {
  conflictHooks conflicts{};
  // Null: defaultCalculateServices.
  calculate::calculateServices* calculate = nullptr;
  eCompilationUnit::interfaceDomainHooks interfaceDomains{};
  eAnyflowInfo::variantTools variants{};
  eTypeTools::equalWithoutBinding equalWithoutBinding = nullptr;
  eTypeTools::subtypeTest isSubtype = nullptr;
  eTools::cutModeCalculation cutMode = nullptr;
  // A shorter way to the outcomes of a term whose information stores no mode; without it the
  // outcomes of cutMode's mode are taken.
  eTools::cutModeOutcomesCalculation cutModeOutcomes = nullptr;
};

// The services in force: those of the innermost treeServicesInForce, or the stand-ins.
const treeServices& servicesInForce();

// Puts `services` (not copied: it must outlive the object) in force for the object's lifetime.
class treeServicesInForce {
public:
  explicit treeServicesInForce(const treeServices& services);
  ~treeServicesInForce();
  treeServicesInForce(const treeServicesInForce&) = delete;
  treeServicesInForce& operator=(const treeServicesInForce&) = delete;

private:
  const treeServices* previous_;
};

} // namespace cvx::compiler::eTree
