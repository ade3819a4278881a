// The pieces every type-descriptor writer shares: the 12-byte header {kind, -> name, -> scope}
// and the 16-bit range check of half-word fields. The scope word points at the declaring scope's
// descriptor, or at a record standing in for it in a unit that does not write that descriptor.
#pragma once

#include "cvxc/Generation/DataGeneration/descriptorWords.h"
#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvx::compiler::Generation::typeDescriptorParts {

// Opens the descriptor's block at the domain's type-descriptor entity and puts the kind, a
// pointer to the name (the domain's original name unless given) in the section's text pool and
// a pointer to the declaring scope's descriptor. The caller adds the kind's words and finishes.
descriptorWords _generate_BaseTypeDescriptor(eTree::eDomainInfo& domain, runtime::TypeKind kind,
                                             cgen::ISegment* section,
                                             std::optional<std::u16string_view> name = std::nullopt);
// Until forgetScopeRecords, the descriptors of the scope's domains point at the record instead of the
// scope's descriptor: its first words are those of the scope's descriptor (the run time reads the
// name at word 1), written by a unit that refers to the scope's domains but not to its descriptor.
void useScopeRecord(const eTree::eScope& scope, cgen::TReferedEntity* record);
void forgetScopeRecords();
// A pointer to the text in the section's text pool.
void putPooledText(std::u16string_view text, cgen::readOnlyDataAllocator_interface& block,
                   cgen::ISegment* section);
// The value as a half-word; a value that does not fit 16 bits is an internal error at the domain.
std::uint16_t to16Bits(std::int64_t value, const eTree::eDomainInfo& domain, std::u16string_view what);

} // namespace cvx::compiler::Generation::typeDescriptorParts
