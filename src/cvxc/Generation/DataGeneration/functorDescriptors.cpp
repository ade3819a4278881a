// Functor descriptors and the offsets tables of aligned functorless domains.
#include "cvxc/Generation/DataGeneration/functorDescriptors.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/DataGeneration/typeReferences.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/factLayout.h"
#include "runtimeCore/typeDescriptorLayout.h"

namespace cvx::compiler::Generation::functorDescriptors {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using eTree::eDomainInfo;
using eTree::eFunctorInfo;
using Kind = runtime::TypeKind;
using typeDescriptorParts::to16Bits;
namespace word = runtime::functorRecord;
namespace factWord = runtime::factDescriptor;

// Half-words to a whole number of words: a 0 after an odd count.
void padOffsetsTable_IfNeed(std::int64_t halfWords, readOnlyDataAllocator_interface& table) {
  // An arity of 2 gives three half-words (two offsets and the size), so one 0 brings the table to
  // 8 bytes; an arity of 3 gives four and needs none.
  if (halfWords % 2 != 0) table.putWord(0);
}

// Arguments are numbered from 1, so the offset of argument i lands at half-word i - 1. The domain
// is passed along for the message when an offset does not fit 16 bits.
void allocate_OffsetsTable(const eFunctorInfo& functor, readOnlyDataAllocator_interface& table,
                           const eDomainInfo& domain) {
  for (std::int32_t i = 1; i <= functor.getArity(); ++i)
    table.putWord(to16Bits(functor._gen_GetArgumentOffset(i), domain, u"argument offset"));
}

void generate_OffsetsTableIfAny(const eFunctorInfo& functor, descriptorWords& descriptor, ISegment* section,
                                const eDomainInfo& domain) {
  // Without arguments there is no table, but the word is still written: the argument references
  // are expected at a fixed word for this kind, and skipping it would shift them.
  if (functor.getArity() <= 0) {
    descriptor.word(word::alignedOffsets, 0);
    return;
  }
  readOnlyDataAllocator_interface* table =
      constantTermAllocator::_createROAllocator(section, u"generate_OffsetsTableIfAny");
  table->setAlign(true);
  allocate_OffsetsTable(functor, *table, domain);
  // The size follows the last offset, at half-word index arity, so a reader that knows the arity
  // can find it.
  table->putWord(to16Bits(functor.sizeInBytes(), domain, u"block size"));
  padOffsetsTable_IfNeed(std::int64_t{functor.getArity()} + 1, *table);
  descriptor.reference(word::alignedOffsets, table->finish());
}

// Where the references of the arguments' types begin in a functor record of the kind.
std::uint32_t firstArgumentWord(Kind kind) {
  // The answer must match the words that finish_FunctorDescriptor writes for the same kind. A kind
  // that gains a field of its own needs a case in both switches, otherwise the expect call there
  // reports the mismatch.
  switch (kind) {
  case Kind::alignedFunctorlessType:
    return word::alignedFirstArgument;
  case Kind::classFactsDatabaseType:
  case Kind::objectFactsDatabaseType:
    return word::factFirstArgument;
  default:
    return word::firstArgument;
  }
}

// Continues a record whose name word is already written. The order is fixed by the layout: arity
// and mask, then the words of the kind, then the argument references.
void finish_FunctorDescriptor(const eFunctorInfo& functor, Kind kind, ISegment* section,
                              descriptorWords& descriptor, const eDomainInfo& domain) {
  // The arity is the low half: arity 2 with pointer mask 6 gives the word 0x00060002.
  descriptor.halfWords(word::arityAndMask, to16Bits(functor.getArity(), domain, u"functor arity"),
                       functor._gen_GetAllocationDescriptor(true));
  switch (kind) {
  case Kind::alignedFunctorlessType:
    generate_OffsetsTableIfAny(functor, descriptor, section, domain);
    break;
  // Both fact kinds dereference the fact info unchecked, so each functor of such a domain must
  // have one. Here the storage word is the address of the fact's data.
  case Kind::classFactsDatabaseType: {
    eTree::eFactInfo& fact = *functor._getFactInfo();
    descriptor.word(factWord::representation, static_cast<std::uint32_t>(fact.factRepresentationKind()));
    descriptor.reference(factWord::storage, fact.factDataReferedEntity());
    break;
  }
  case Kind::objectFactsDatabaseType: {
    const eTree::eFactInfo& fact = *functor._getFactInfo();
    descriptor.word(factWord::representation, static_cast<std::uint32_t>(fact.factRepresentationKind()));
    // The storage word is a number here, an offset within the database object, because the data
    // has a different address in each object.
    descriptor.word(factWord::storage, static_cast<std::uint32_t>(fact.factDataOffset()));
    break;
  }
  default:
    break;
  }
  // The references are put straight into the block, past the word count, so their start is checked
  // beforehand. The count is not advanced for them; a field added after them would first have to
  // call written with their number.
  descriptor.expect(firstArgumentWord(kind));
  typeReferences::generate_ArgumentLibraryDescriptorsAll(functor, descriptor.block(), section);
}

} // namespace

cgen::TReferedEntity* _generate_FunctorDescriptor(const eTree::eMemberDeclaration* member, Kind kind,
                                                  ISegment* section, const eDomainInfo& domain) {
  eFunctorInfo& functor = *eTree::eTools::_getFunctorInfo(member);
  // The choice follows the functor's own fact info, while the fields are chosen by the kind. Using
  // the functor's entity lets other data refer to the record through the functor; an unnamed
  // record is reached through the entity returned here.
  readOnlyDataAllocator_interface* descriptor =
      functor._tryGet_FactInfo()
          ? constantTermAllocator::_createROAllocatorRE(section, functor.gen_GetReferedEntity(),
                                                        u"generate_FunctorDescriptor")
          : constantTermAllocator::_createROAllocator(section, u"generate_FunctorDescriptor");
  descriptor->setAlign(true);
  descriptorWords words(*descriptor, domain);
  words.text(word::name, eTree::eTools::_getMemberNameName(member), section);
  finish_FunctorDescriptor(functor, kind, section, words, domain);
  return words.finish();
}

} // namespace cvx::compiler::Generation::functorDescriptors
