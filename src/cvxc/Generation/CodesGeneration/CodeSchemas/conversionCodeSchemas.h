// The conversion schemas: a conversion term chooses its schema by its kind and its source and
// target types; numeric conversions are inline where the ranges allow it and checked by the run
// time's conversion routines otherwise.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::conversionCodeSchemas {

// The value of a signed integral term converted to `unsigned` with the range check, on the stack
// top (the exponent of an integral power).
void code_ConvertToUnsigned(const eTree::eTerm* term, schemaParameter& parameter);

// A conversion term.
void code_ConversionOperation(const eTree::eTerm* term, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::conversionCodeSchemas
