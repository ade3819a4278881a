// The dump of a whole compilation unit into the diagnostic log, by the printer that each kind of
// dump asks for: the plain printer, the typed printer after type analysis, and the printer with
// internal annotations before code generation.
#pragma once

#include "cvxc/eTree/eCompilationUnit.h"
#include "platform/textOutput.h"

namespace cvx::compiler {
// How a semantic tree is printed into the diagnostic log.
enum class UnitPrint { full, internal, withTypes };
} // namespace cvx::compiler

namespace cvx::compiler::PrettyPrint {

void printUnit(eTree::eCompilationUnit& unit, UnitPrint kind, platform::textOutput& log);

} // namespace cvx::compiler::PrettyPrint
