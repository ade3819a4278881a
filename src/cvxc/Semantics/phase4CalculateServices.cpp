// The calculate services phase 4 gives the tree: the compile-time evaluator's requests for a domain's
// semantics and for the linking of a member generated into a scope reach phase 4; everything else
// is answered as by default.
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/eTree/calculate/calculateServices.h"

namespace cvx::compiler::semanticsAnalysis {

namespace {

class phase4CalculateServices final : public calculate::defaultCalculateServices {
public:
  void constantSemantic(eTree::eConstantInfo& constant) override {
    semanticCalculate::constantSemantic(driverContext(), constant);
  }
  void domainSemantic(eTree::eDomainInfo& domain) override { semanticCalculate::domainSemantic(domain); }
  std::u16string getFromComponentName(const eTree::eTerm* component) override {
    return semanticCalculate::_getFromComponentName(component);
  }
  void linkMemberDeclarationWithCurrentScope(const eTree::eMemberDeclaration* member,
                                             eTree::eScope* scope) override {
    scopeLinker::link_eMemberDeclaration_withCurrentScope(driverContext(), member, scope);
  }
};

} // namespace

calculate::calculateServices& calculateServices() {
  static phase4CalculateServices services;
  return services;
}

} // namespace cvx::compiler::semanticsAnalysis
