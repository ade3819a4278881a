// classFactsData: the initial storage of a class's facts, one block per fact at the fact's data
// entity, which the fact's functor descriptor points to and the fact code reads and writes:
//   data (fact variable)   one word 0 per argument
//   single fact            0xCCCCCCCC, no value yet
//   determ fact            0, no fact
//   nondeterm fact         0, 0: the chain's first and last item, both empty
// A block lies in ".data" only when it is a fact variable whose words hold no pointer; every
// other block lies in ".gcroot", so the collector sees what it may point to.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::classFactsData {

// The storage of every fact functor of a class fact database, in list order.
void generate_ClassFactsDataAll(eTree::eList<eTree::eMemberDeclaration> facts);
// The section for a fact's storage of that representation.
cgen::ISegment* _getClassFactDataSegment(basicTypes::factRepresentationKind representation,
                                         const eTree::eFunctorInfo& functor);

} // namespace cvx::compiler::Generation::classFactsData
