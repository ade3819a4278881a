// functorDescriptors: the descriptor of one functor of a compound domain, a block of words:
//   0  -> the functor's name (UTF-16 text in the section's pool)
//   4  16-bit arity, 16-bit pointer mask of a term's block (bit n: word n holds a pointer)
//   8  by the domain's kind: aligned functorless (13) -> the offsets table, or 0 for arity 0;
//      class fact database (15) the fact's representation, -> the fact's storage;
//      object fact database (16) the fact's representation, the storage's offset in the
//      database; other kinds nothing
//   then one type reference per argument.
// The offsets table is an unnamed block of half-words: each argument's byte offset in the term's
// block, the block's size, and a 0 when needed to fill a whole word.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::functorDescriptors {

// Writes the member's functor descriptor for a domain of the kind; a fact's functor lies at the
// functor's own entity, every other one in an unnamed block. The domain names range errors.
cgen::TReferedEntity* _generate_FunctorDescriptor(const eTree::eMemberDeclaration* member,
                                                  runtime::TypeKind kind, cgen::ISegment* section,
                                                  const eTree::eDomainInfo& domain);

} // namespace cvx::compiler::Generation::functorDescriptors
