// typeDescriptorGenerator: the type descriptors of a unit, one read-only block per domain that a
// running program can hold a value of, placed at the domain's type-descriptor entity. Every
// descriptor starts with {kind, -> name, -> declaring scope's descriptor}; the words after it
// depend on the kind:
//   built-in kinds (string, symbol, char, pointer, handle, factdb, any ...)  nothing (12 bytes)
//   5 binary                          atomic flag: 2 binary, 1 binaryNonAtomic (16 bytes)
//   7, 8, 20, 21 integral             byte size, minimum, maximum (each 2 words when size is 8)
//   9 real                            size, minimum and maximum as doubles, digits (36 bytes)
//   17, 18 predicate types            16-bit parameter size, 16-bit flags (16 bytes)
//   19 interface                      -> the interface's scope descriptor, type parameters (20)
// A domain without type parameters (and any predicate type) also gets its static type library,
// the one-word block {-> descriptor}. The descriptors written are listed in the unit's
// type-descriptor dictionary ("CVXtpl$C") whatever the debug information: the run time accepts a
// descriptor read from outside (the type of an `any` value) only when a dictionary lists it.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTreeForward.h"

#include <cstdint>
#include <variant>

namespace cvx::compiler::Generation::typeDescriptorGenerator {

// Where the descriptors of one call go: into one given section, or each into a "CVXInter"
// COMDAT section of its own.
struct segment {
  cgen::ISegment* section;
};
struct separatesegment {};
using typeDescriptorSegment = std::variant<segment, separatesegment>;

// The descriptors of every domain the scope declares that needs one, in the scope's order.
void generate_ScopeTypeDescriptors(eTree::eScope& scope, typeDescriptorSegment placement);
// The domain's descriptor and static type library; nothing for a domain that needs none.
void generate_TypeDescriptorIfNeed(eTree::eDomainInfo& domain, typeDescriptorSegment placement);
// Whether the domain gets a descriptor: used, not retired, not a compile-time type, and of a
// kind that the run time holds values of.
bool needs2ObjectFile_Domain(const eTree::eDomainInfo& domain);
// The descriptor of the interface's object type and its static type library, each in a
// separate section; nothing when the interface has no domain.
void generate_InterfaceTypeDescriptor(eTree::eInterfaceDefinitionScope& interface);
// The one-word static type library of the domain.
void generate_StaticTypeLibrary(eTree::eDomainInfo& domain, typeDescriptorSegment placement);
// With full debug information: remembers the descriptor for the dictionary.
void saveTypeDescriptorRE(cgen::TReferedEntity* descriptor);
// With full debug information: one word per remembered descriptor in "CVXtpl$C".
void generate_TypeDescriptorsDictionary();
void clear();

} // namespace cvx::compiler::Generation::typeDescriptorGenerator
