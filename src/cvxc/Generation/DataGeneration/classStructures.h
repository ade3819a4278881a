// The scope structures of a unit: the descriptors of its interfaces and class implementations with
// the type descriptors and object-class data that go with them, each scope's descriptor entered
// in the unit's scope dictionary entries (runTimeStructureGenerator::save_ScopeDescriptorRE).
#pragma once

#include "cvxc/eTree/eTreeForward.h"

#include <span>

namespace cvx::compiler::Generation::classStructures {

// The structures of the unit's new interfaces, then of its class implementations, then the
// domains it refers to of the class declarations it does not implement.
void generate_ScopeStructures(eTree::eCompilationUnit* unit);
// The structures of the interfaces, then of the class implementations, then the domains of the
// declarations, the object file's room for their sections and names made at once from their counts
// and their domains'.
void generate_ScopeStructures(std::span<eTree::eInterfaceDefinitionScope* const> interfaces,
                              std::span<eTree::eClassImplementationScope* const> implementations,
                              std::span<eTree::eClassDeclarationScope* const> declarationsOnly = {});
// An interface's descriptor in a "CVXInter" section of its own.
void generate_InterfaceStructures(eTree::eInterfaceDefinitionScope& interface);
// A class implementation's descriptor and data in a "CVXClass" section, its declaration's domains
// each in a COMDAT section of its own; nothing without a declaration.
void generate_ClassStructures(eTree::eClassImplementationScope& implementation);
// The domains of class declarations that the unit does not implement and whose descriptors or type
// libraries it refers to, each in a COMDAT section of its own, pointing at a stand-in for the class
// descriptor (which this unit does not write). Run after everything else that may refer to them.
void generate_DeclaredDomains(std::span<eTree::eClassDeclarationScope* const> declarations);

} // namespace cvx::compiler::Generation::classStructures
