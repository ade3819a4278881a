// What the phase-3 benchmarks do between two translations: the semantic tree of the previous one
// is dropped (a fresh run context, empty regions, an empty translator state), as at the start of
// a run.
#pragma once

#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

namespace cvx::bench {

inline void startFreshRun() {
  using namespace cvx::compiler;
  conditionalBlocksStorage::cleanup();
  y2eTranslator::resetState();
  eTree::resetRunContext();
  eTree::fileRegion().release();
  eTree::runRegion().release();
  eTree::builtIn::embeddedScopesBuilder::_class_facts_initializer();
  eTree::eCompilationUnit::setInterfaceDomainHooks(eTree::eCompilationUnit::standardInterfaceDomainHooks());
}

} // namespace cvx::bench
