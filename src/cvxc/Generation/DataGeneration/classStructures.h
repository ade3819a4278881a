// The scope structures of a unit: the descriptors of its interfaces and class implementations with
// the type descriptors and object-class data that go with them, each scope's descriptor entered
// in the unit's scope dictionary entries (runTimeStructureGenerator::save_ScopeDescriptorRE).
#pragma once

#include <cstddef>

namespace cvx::compiler::eTree {
class eCompilationUnit;
class eInterfaceDefinitionScope;
class eClassImplementationScope;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::Generation::classStructures {

// Room in the object file for the sections and names of `scopes` interfaces and classes and
// `domains` domains, made at once when the unit knows its counts before laying them.
void reserveFor(std::size_t scopes, std::size_t domains);
// The structures of the unit's new interfaces, then of its class implementations.
void generate_ScopeStructures(eTree::eCompilationUnit* unit);
// An interface's descriptor in a "CVXInter" section of its own.
void generate_InterfaceStructures(eTree::eInterfaceDefinitionScope& interface);
// A class implementation's descriptor and data in a "CVXClass" section; nothing without a declaration.
void generate_ClassStructures(eTree::eClassImplementationScope& implementation);

} // namespace cvx::compiler::Generation::classStructures
