// Writing descriptor fields at the words the layout names (see descriptorWords.h).
#include "cvxc/Generation/DataGeneration/descriptorWords.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

namespace cvx::compiler::Generation {

// Compares positions and puts nothing itself, so it can also guard fields that another writer
// puts. The put functions below call it before touching the block, which keeps written_ equal to
// the index of the next free word.
void descriptorWords::expect(std::uint32_t at) const {
  if (at != written_)
    messageMgr::internalErrorf(
        domain_->_getCursor(), u"%s: a field of word % of the descriptor of domain '%s' would be word %",
        u"typeDescriptorGenerator", at, eTree::eTools::_domain2Message(domain_), written_);
}

void descriptorWords::word(std::uint32_t at, std::uint32_t value) {
  expect(at);
  block_->putDword(value);
  ++written_;
}

void descriptorWords::reference(std::uint32_t at, cgen::TReferedEntity* entity) {
  expect(at);
  block_->putReference(entity);
  ++written_;
}

// Both halves share one word, so the count grows by one. The first goes to the lower address,
// which a little-endian reader sees as the low half.
void descriptorWords::halfWords(std::uint32_t at, std::uint16_t low, std::uint16_t high) {
  expect(at);
  block_->putWord(low);
  block_->putWord(high);
  ++written_;
}

// Takes two words: a field at word 6 leaves the next one at word 8.
void descriptorWords::doubleWord(std::uint32_t at, std::uint64_t value) {
  expect(at);
  block_->putQword(value);
  written_ += 2;
}

// Going through reference gives the pointer the same position check as other fields.
void descriptorWords::text(std::uint32_t at, std::u16string_view text, cgen::ISegment* section) {
  // the section keeps its own copy of the text
  reference(at, cgen::GEN_GetSymbolReferedEntityInSegment(section, text));
}

cgen::TReferedEntity* descriptorWords::finish() {
  return block_->finish();
}

} // namespace cvx::compiler::Generation
