// scopeDescriptorGenerator: the run-time records by which the run time knows an interface or a
// class. Every descriptor starts with the 24-byte common part:
//   +0 kind (1 class without objects, 2 class with objects, 3 interface), +4 -> full name,
//   +8 packed declaration position (0xFFFFFFFF: none), +12 -> file name (0: none),
//   +16 link and +20 identity, both 0 until the run time registers the descriptor.
// An interface descriptor ("interface$<full name>") adds 0xCCEEDDAA and the number of type
// parameters (32 bytes); a class descriptor ("class$<full name>") adds -> class initialisation or
// 0 (28 bytes), and for a class with objects -> construction type, -> thunk initialisation,
// -> object-class information getter (40 bytes). The texts are pooled in the descriptor's section.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>

namespace cvx::compiler::Generation::scopeDescriptorGenerator {

// The check value an interface descriptor holds at offset 24.
constexpr std::uint32_t interfaceCheckValue = 0xCCEEDDAA;

cgen::TReferedEntity* _generate_InterfaceDescriptor(eTree::eInterfaceDefinitionScope& interface,
                                                    cgen::ISegment* segment);
// The descriptor of a class implementation's declaration (which it must have).
cgen::TReferedEntity* _generate_ClassDescriptor(eTree::eClassImplementationScope& implementation,
                                                cgen::ISegment* segment);
// The class descriptor's 24-byte common part alone, at "classScope$<full name>" in a "CVXInter"
// COMDAT section of its own: what a type descriptor of the class's domains points at as its scope
// in a unit that does not implement the class (which may have no implementation at all).
cgen::TReferedEntity* _generate_ClassScopeRecord(eTree::eClassDeclarationScope& declaration);
// The reference to the type descriptor of the class's construction interface (0 when the
// interface has no object domain); an internal error for a class without one.
void generate_LinkToConstructionInterfaceTypeDescriptor(eTree::eClassDeclarationScope& declaration,
                                                        cgen::readOnlyDataAllocator_interface& block);
// The position word and a reference to the file name (0xFFFFFFFF and 0 for no position).
void generate_Cursor(const basicTypes::cursor& position, cgen::readOnlyDataAllocator_interface& block,
                     cgen::ISegment* segment);

} // namespace cvx::compiler::Generation::scopeDescriptorGenerator
