// Where the debugger finds a user variable's value: the frame slot it lives in, or the frame slot of
// the compound term it is a component of with the byte offsets that lead to it, component by
// component; and the start of the live ranges of the variables a call binds. Everything here acts
// only with full debug information.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::browseInfoSupport {

// A variable location bound to the value: a value that is a location lends its place; otherwise the
// variable's own frame slot when it has one.
void setVariableOffsets_eLocation(const eTree::eLocation* location, const eTree::eTerm* value);
// The place of the location into the debug information: a variable's or an argument's frame slot; a
// component's root slot, then 4 * the component number for each level from the outermost inwards.
void setVariableOffsets_variableInfo(eTree::variableInfo_deb& debug, const eTree::eLocation* location);
// Appends 4 * number to the offsets from the functor (a run-time error beyond the 32-bit range).
void addVariableArgumentNumber(eTree::variableInfo_deb& debug, std::uint32_t number);

// After a call: each output argument of the call, also inside compound flows, starts its live range.
void browseInfo_startOutputVariables(const genTools::call_Attributes& attributes, schemaParameter& parameter);
void browseInfo_startOutputVariable(const eTree::eTerm* term, const eTree::eFlow* flow,
                                    schemaParameter& parameter);
// The terms and flows paired from the front, as far as the shorter list goes.
void browseInfo_startOutputVariableAll(eTree::eList<eTree::eTerm> terms, eTree::eList<eTree::eFlow> flows,
                                       schemaParameter& parameter);

} // namespace cvx::compiler::Generation::browseInfoSupport
