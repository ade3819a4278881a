// The common header of type descriptors and the half-word range check.
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/typeDescriptorLayout.h"

#include <string>
#include <unordered_map>

namespace cvx::compiler::Generation::typeDescriptorParts {

namespace {
// Writes the part that type descriptors have in common and leaves the block open for its caller.
// The header is the kind, a reference to the name's pooled text and a reference to the declaring
// scope's record; the returned descriptorWords then takes the words of the kind, and the caller
// finishes it. A static map can redirect the scope reference to another entity, so useScopeRecord
// has to run before the descriptors of that scope are written.
std::unordered_map<const eTree::eScope*, cgen::TReferedEntity*>& scopeRecords() {
  static std::unordered_map<const eTree::eScope*, cgen::TReferedEntity*> records;
  return records;
}
} // namespace

// A second call for the same scope replaces its record. Headers already written keep the reference
// they were given.
void useScopeRecord(const eTree::eScope& scope, cgen::TReferedEntity* record) {
  scopeRecords()[&scope] = record;
}

// The map is keyed by scope address, so it has to be emptied before those scopes go away: a new
// scope at a reused address would pick up the old record.
void forgetScopeRecords() {
  scopeRecords().clear();
}

// The block receives one reference; the text itself is pooled in the section passed, which should
// be the block's own.
void putPooledText(std::u16string_view text, cgen::readOnlyDataAllocator_interface& block,
                   cgen::ISegment* section) {
  // the section keeps its own copy of the text
  block.putReference(cgen::GEN_GetSymbolReferedEntityInSegment(section, text));
}

descriptorWords _generate_BaseTypeDescriptor(eTree::eDomainInfo& domain, runtime::TypeKind kind,
                                             cgen::ISegment* section,
                                             std::optional<std::u16string_view> name) {
  namespace word = runtime::descriptor;
  eTree::eScope* scope = domain.getOwnScope();
  // A missing scope and a scope without support both end up as null and are reported by the same
  // check.
  eTree::eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support)
    messageMgr::internalErrorf(domain._getCursor(), u"%s: domain '%s' has no declaring scope",
                               u"typeDescriptorGenerator::generate_BaseTypeDescriptor",
                               eTree::eTools::_domain2Message(&domain));
  cgen::readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
      section, domain._gen_GetTypeDescriptorReferedEntity(), u"generate_BaseTypeDescriptor");
  descriptorWords words(*block, domain);
  words.word(word::kind, static_cast<std::uint32_t>(kind));
  words.text(word::name, name ? *name : domain.originalName(), section);
  // A registered record takes precedence over the entity of the scope's own support.
  const auto record = scopeRecords().find(scope);
  words.reference(word::scope,
                  record != scopeRecords().end() ? record->second : support->gen_getReferedEntity());
  return words;
}

// Accepts 0 to 65535 inclusive; -1 and 65536 are reported. The value arrives as 64 bits so that
// the check sees it before it is narrowed.
std::uint16_t to16Bits(std::int64_t value, const eTree::eDomainInfo& domain, std::u16string_view what) {
  if (value < 0 || value > 0xFFFF)
    messageMgr::internalErrorf(domain._getCursor(), u"%s: the %s %d of domain '%s' does not fit 16 bits",
                               u"typeDescriptorGenerator", what, value,
                               eTree::eTools::_domain2Message(&domain));
  return static_cast<std::uint16_t>(value);
}

} // namespace cvx::compiler::Generation::typeDescriptorParts
