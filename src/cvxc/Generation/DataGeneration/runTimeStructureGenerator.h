// runTimeStructureGenerator: the last step of a unit's run-time data before its object file is
// written: the scope structures of its interfaces and classes, its entries of the scope, symbol and
// type-descriptor dictionaries and, with full debug information, the 16-byte unit description in "CVXDBG".
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::Generation::runTimeStructureGenerator {

void initiate();
// Scope structures, then the scope, symbol and (with full debug information) type-descriptor
// dictionary entries.
void generateCompilationUnitData(eTree::eCompilationUnit* unit);
// Appends a scope descriptor to the unit's scope dictionary entries.
void save_ScopeDescriptorRE(cgen::TReferedEntity* descriptor);
void generate_ScopesDictionary();
void generate_SymbolsDictionary();
// The unit description {16, 7100, code base, code size, file name} in a "CVXDBG" section.
void generateExtraDebugInfo();
void clear();

} // namespace cvx::compiler::Generation::runTimeStructureGenerator
