// The names of the variables the member semantics generates in clauses: the object of an
// equivalent constructor ("#ThisObject"), its numbered parameters ("#Param1", ...) and the
// arguments of delegate clauses ("X@1", ...) and the value of generated property write clauses
// ("#P"). A variable's symbol is that of its lower-cased text, as for written variables.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::generatedNames {

eTree::eName thisObjectVariable();
eTree::eName parameterVariable(std::uint32_t number);
// The argument of a delegate clause at the position (from 1): "X@1", ...
eTree::eName delegateArgument(std::uint32_t position);
// The value a generated property write clause assigns: "#P".
eTree::eName propertyValueVariable();
// A variable name of the text: the symbol of the lower-cased text with the text as written.
eTree::eName variableName(std::u16string_view text);

} // namespace cvx::compiler::generatedNames
