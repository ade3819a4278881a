// The byte layout of constant terms: a laid constant has exactly the form the same value has on
// the run time's heap. A compound term is its functor word (when its domain numbers functors) and
// its arguments at their offsets, gaps zeroed; an argument not held by value is a block of its own,
// finished before the block that refers to it; a string is its UTF-16 text and NUL; a binary its
// size word (data size + 4) and data. A boxed argument holds a value that fits its word in place,
// any other boxed value is a block of its own; a box is the block of the value it holds. A domain
// or a named type is its type library, a class predicate its value. The walk keeps its own stack,
// so a list of any length is laid without machine recursion.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::constantTermLayout {

// Lays the term as a block of the type in the section, 4-aligned; returns the block's entity, or
// for a binary the entity at its data, 4 bytes in. Nested blocks go to the same section first.
cgen::TReferedEntity* layTermBlock(cgen::ISegment* section, const eTree::eTerm* term,
                                   const eTree::eTypeExpression* type);
// As layTermBlock, the outermost block laid into the given allocator (no alignment of its own).
cgen::TReferedEntity* layTermInto(cgen::readOnlyDataAllocator_interface& block, cgen::ISegment* section,
                                  const eTree::eTerm* term, const eTree::eTypeExpression* type);
// Lays a value held by value (a literal, a nullary functor of an enumeration, a foreign-convention
// predicate) into the open block, in the type's size in memory.
void layValueInPlace(cgen::readOnlyDataAllocator_interface& block, const eTree::eTerm* term,
                     const eTree::eTypeExpression* type);
// The table entry a string literal shares instead of a block of its own: the symbol of its text
// (made when the type or the term's context type is the symbol type), else an existing symbol,
// else, for the unit's own read-only data (`isPrivate`), an existing string; null otherwise.
cgen::TReferedEntity* _tryGetSharedTermRE(const eTree::eTerm* term, const eTree::eTypeExpression* type,
                                          bool isPrivate);
// The block of a binary literal's elements: {count + 4, one byte per element}.
void layBinaryElements(cgen::readOnlyDataAllocator_interface& block, eTree::eList<eTree::eTerm> elements,
                       const basicTypes::cursor& position);

} // namespace cvx::compiler::Generation::constantTermLayout
