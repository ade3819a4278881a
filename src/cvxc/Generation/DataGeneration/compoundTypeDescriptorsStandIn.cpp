// Stand-in for the descriptors of domains built from functors until they are written: a program
// whose terms the run time cannot walk must not be produced, so it is error c998 and the unit's
// object file is not written. The descriptor's entity stays undefined.
#include "cvxc/Generation/DataGeneration/compoundTypeDescriptors.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"

namespace cvx::compiler::Generation::compoundTypeDescriptors {

namespace {
cgen::TReferedEntity* notYet(eTree::eDomainInfo& domain) {
  messageMgr::notImplemented(u"typeDescriptorGenerator", u"generate_CompoundTypeDescriptor",
                             domain._getCursor(),
                             u"type descriptor of domain '" + eTree::eTools::_domain2Message(&domain) + u"'");
  return domain._gen_GetTypeDescriptorReferedEntity();
}
} // namespace

cgen::TReferedEntity* _generate_CompoundTypeDescriptor(eTree::eDomainInfo& domain,
                                                       eTree::eList<eTree::eMemberDeclaration>,
                                                       cgen::ISegment*) {
  return notYet(domain);
}
cgen::TReferedEntity* _generate_FunctorlessUnionTypeDescriptor(eTree::eDomainInfo& domain, cgen::ISegment*) {
  return notYet(domain);
}

} // namespace cvx::compiler::Generation::compoundTypeDescriptors
