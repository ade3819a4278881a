// A type descriptor or functor record written field by field at the words the run time reads them
// from (runtimeCore/typeDescriptorLayout.h): each field names its word by the layout's constant,
// and a field that would land at another word is an internal error at the domain, so that the
// writer cannot drift from the layout its readers use.
#pragma once

#include "cvxc/Generation/backendTypes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <string_view>

namespace cvx::compiler::Generation {

class descriptorWords {
public:
  // `written` words of the block are already written.
  descriptorWords(cgen::readOnlyDataAllocator_interface& block, const eTree::eDomainInfo& domain,
                  std::uint32_t written = 0)
      : block_(&block), domain_(&domain), written_(written) {}

  void word(std::uint32_t at, std::uint32_t value);
  void reference(std::uint32_t at, cgen::TReferedEntity* entity);
  // Two 16-bit fields in one word, the first in its low half.
  void halfWords(std::uint32_t at, std::uint16_t low, std::uint16_t high);
  // A 64-bit field over words at and at + 1, the low word first.
  void doubleWord(std::uint32_t at, std::uint64_t value);
  // A pointer to the text in the section's text pool.
  void text(std::uint32_t at, std::u16string_view text, cgen::ISegment* section);
  // The next field is at word `at`; for fields that another writer puts, `count` words of them.
  void expect(std::uint32_t at) const;
  void written(std::uint32_t count) { written_ += count; }

  cgen::readOnlyDataAllocator_interface& block() const { return *block_; }
  const eTree::eDomainInfo& domain() const { return *domain_; }
  cgen::TReferedEntity* finish();

private:
  cgen::readOnlyDataAllocator_interface* block_;
  const eTree::eDomainInfo* domain_;
  std::uint32_t written_;
};

} // namespace cvx::compiler::Generation
