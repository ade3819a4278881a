// compoundTypeDescriptors: the type descriptors of domains built from functors (compound,
// functorless, inline, enumeration, class and object fact databases) and of functorless unions,
// with the functor descriptors and offsets tables they point to.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::compoundTypeDescriptors {

cgen::TReferedEntity* _generate_CompoundTypeDescriptor(eTree::eDomainInfo& domain,
                                                       eTree::eList<eTree::eMemberDeclaration> members,
                                                       cgen::ISegment* section);
cgen::TReferedEntity* _generate_FunctorlessUnionTypeDescriptor(eTree::eDomainInfo& domain,
                                                               cgen::ISegment* section);

} // namespace cvx::compiler::Generation::compoundTypeDescriptors
