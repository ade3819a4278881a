// typeReferences: the one-word type references that functor descriptors (and view descriptors)
// hold per argument, telling the run time how to get the argument's type library from the
// library L of the enclosing term. The low two bits tag the word:
//   self                 3            L itself
//   argn N               4N + 3       L's N-th type argument
//   typelibrary D        -> D's static type library (tag 0)
//   constructlib D, A    -> a new block {-> D's descriptor, one reference per element of A},
//                        plus 1 when D has one type parameter, else plus 2
// Constructed blocks are written (nested ones first) before the block that refers to them.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::eTree {
struct eArgumentLibraryDescriptor;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::Generation::typeReferences {

// Puts the descriptor's reference into the block; constructed libraries go into the section.
void generate_ArgumentLibraryDescriptor(const eTree::eArgumentLibraryDescriptor* descriptor,
                                        cgen::readOnlyDataAllocator_interface& block,
                                        cgen::ISegment* section);
// One reference per argument of the functor, in argument order.
void generate_ArgumentLibraryDescriptorsAll(const eTree::eFunctorInfo& functor,
                                            cgen::readOnlyDataAllocator_interface& block,
                                            cgen::ISegment* section);
// Before anything is laid: a functor without one descriptor per argument, or a constructed library
// with another number of type arguments than its domain's type parameters, is an internal error,
// since the run time would read past the references.
void checkArgumentLibraryDescriptors(const eTree::eFunctorInfo& functor);

} // namespace cvx::compiler::Generation::typeReferences
