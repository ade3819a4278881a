// Texts of flows and flow patterns as diagnostics, the tree printers and generated predicate
// names share them ("(i,o)", "f(i,o)", "[o|o]", "(i, ...)", nothing for all-input), and the
// reduction of flow patterns in which every compound whose parts are all input becomes input.
#pragma once

#include "cvxc/eTree/eTools/eTools.h"

#include <string>

namespace cvx::compiler::eTree::eTools {

std::u16string _flow2Message(const eFlow* flow);
// The flows' texts separated by "," (no blank).
std::u16string _flowList2Message(eList<eFlow> flows);
std::u16string _flowPattern2Message(const eFlowPattern* pattern);
std::u16string _flowPattern2Message_reduce(const eFlowPattern* pattern);

// A new pattern of the same kind over the reduced flows; the given one is never changed.
const eFlowPattern* _reduceFlowPattern(const eFlowPattern* pattern);
const eFlow* _reduceFlow(const eFlow* flow);
struct reducedFlows {
  bool allInput;
  eList<eFlow> flows;
};
reducedFlows _reduceFlow_list(eList<eFlow> flows);
bool _andGround(const eFlow* reduced, bool allInput);
// input with the information when allInput, otherwise a compound of the three.
const eFlow* _mk_compoundFlow(bool allInput, eBaseInfo* info, const eFunctor* functor, eList<eFlow> reduced);

// The bracketed text of a list flow ("[]" or a cell "|").
std::u16string _xx1Message(const eFlow* listFlow);
// Writes the body of a list cell.
void xx2Message(std::u16string& out, const eFlow* cell);
// Writes what follows a list element, for a tail that is not pure input.
void xx3Message(std::u16string& out, const eFlow* tail);

// input; the empty list; a compound of two parts that are both pure input.
bool isPureInput(const eFlow* flow);
bool hasOutputs(const eFlow* flow);
bool hasOutputs_list(eList<eFlow> flows);

std::u16string_view _ellipsis2Message(eEllipsis ellipsis);
std::u16string_view _ellipsisType2Message(const eEllipsisType* ellipsis);
std::u16string_view _predicateOrFunction2String(basicTypes::predicateOrFunction kind);

} // namespace cvx::compiler::eTree::eTools
