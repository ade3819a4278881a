// The names of the variables the member semantics generates in clauses: the object of an
// equivalent constructor ("#ThisObject") and the numbered parameters ("#Param1", ...). A
// variable's symbol is that of its lower-cased text, as for written variables.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::generatedNames {

eTree::eName thisObjectVariable();
eTree::eName parameterVariable(std::uint32_t number);
// A variable name of the text: the symbol of the lower-cased text with the text as written.
eTree::eName variableName(std::u16string_view text);
std::u16string decimal(std::uint64_t value);

} // namespace cvx::compiler::generatedNames
