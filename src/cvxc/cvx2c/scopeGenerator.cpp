/*
 * Binds one header's state to the unit's shared tables and empties four of them, so constructing a
 * second generator on the same unit wipes the first's tables.
 */
#include "cvxc/cvx2c/scopeGenerator.h"

namespace cvx::compiler::cvx2c {

scopeGenerator::scopeGenerator(eTree::eScope& scope, headerText& out, unitGenerator& unit)
    : scope(scope), out(out), domains(unit.domains), declaredNames(unit.declaredNames),
      generatedDomains(unit.generatedDomains), preDeclaredDomains(unit.preDeclaredDomains),
      templateNames(unit.templateNames) {
  declaredNames.clear();
  generatedDomains.clear();
  preDeclaredDomains.clear();
  templateNames.clear();
}

} // namespace cvx::compiler::cvx2c
