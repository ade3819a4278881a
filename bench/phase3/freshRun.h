// What the phase-3 benchmarks do between two translations: the semantic tree of the previous one
// is dropped (a fresh run context, empty regions, an empty translator state), as at the start of
// a run; and the tree services a benchmark runs with.
#pragma once

#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/treeServices.h"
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
}

// The tree services in force for the object's lifetime: the interface domains, as in every run of
// the compiler, and what each of `adds` gives (an analysis's addTreeServices).
class benchTreeServices {
public:
  template <class... Adds>
  explicit benchTreeServices(Adds... adds) : services_(made(adds...)), inForce_(services_) {}

private:
  template <class... Adds> static compiler::eTree::treeServices made(Adds... adds) {
    using compiler::eTree::eCompilationUnit;
    compiler::eTree::treeServices services{.interfaceDomains =
                                               eCompilationUnit::standardInterfaceDomainHooks()};
    (adds(services), ...);
    return services;
  }
  const compiler::eTree::treeServices services_;
  compiler::eTree::treeServicesInForce inForce_;
};

} // namespace cvx::bench
