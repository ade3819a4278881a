// A source text made into a compilation unit ready for phase 4 in process: the compiler's state of
// an earlier test is cleared first (translator, run context, regions, messages), the source is
// parsed as the file t.cvx and translated. The caller holds phase 4's tree services in force
// (phase4TreeServices) while it translates and analyses.
#pragma once

#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/treeServices.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"

#include <string>

namespace cvx::compiler::eTree::testing {

// The file t.cvx, whose text the test hands over directly.
class phase4TestSource : public cgen::inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"t.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"t.cvx"; }
  std::u16string _read() const override { return {}; }
};

// Phase 4's tree services and the interface domains, in force for the object's lifetime.
class phase4TreeServices {
public:
  phase4TreeServices() : inForce_(services_) {}

private:
  static treeServices made() {
    treeServices services{.interfaceDomains = eCompilationUnit::standardInterfaceDomainHooks()};
    semanticsAnalysis::addTreeServices(services);
    return services;
  }
  const treeServices services_ = made();
  treeServicesInForce inForce_;
};

// The translated unit of the source, owned by the caller; nullptr when the source does not parse.
// The regions' ownership checks are off: the unit lives in the region current at the call.
inline eCompilationUnit* translatedForPhase4(const phase4TestSource& file, std::u16string source) {
  setRegionChecks(false);
  conditionalBlocksStorage::cleanup();
  y2eTranslator::resetState();
  resetRunContext();
  fileRegion().release();
  runRegion().release();
  builtIn::embeddedScopesBuilder::_class_facts_initializer();
  messageMgr::reset();
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::move(source));
  if (!tree) return nullptr;
  compilerOptions options;
  return y2eTranslator::_y2e_CreateAndTranslate(tree, options);
}

} // namespace cvx::compiler::eTree::testing
