// Type references of functor arguments, with the constructed type libraries they point to. The
// descriptor trees are walked with an explicit stack, so a deeply nested generic type is laid
// without machine recursion.
#include "cvxc/Generation/DataGeneration/typeReferences.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/termPool.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cvx::compiler::Generation::typeReferences {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using cgen::TReferedEntity;
using eTree::eArgumentLibraryDescriptor;
using eTree::eDomainInfo;
using Descriptor = eArgumentLibraryDescriptor;

// Argument words are multiples of this size, which leaves their low two bits free for the tag.
constexpr std::uint32_t addressSizeInBytes = 4;
constexpr std::uint32_t relativeTag = 3, oneArgumentTag = 1, manyArgumentsTag = 2;

// One reference word: an address plus a tag, or a plain value when there is no entity.
struct referenceWord {
  // When null, value is the whole word and is written as it stands. Otherwise value is the offset
  // added to the entity's address, which is how a tag gets into the low bits of a pointer.
  TReferedEntity* entity;
  std::uint32_t value;
};

void put(readOnlyDataAllocator_interface& block, const referenceWord& word) {
  if (word.entity)
    block.putReferenceWithOffset(word.entity, static_cast<std::int32_t>(word.value));
  else
    block.putDword(word.value);
}

referenceWord argnWord(std::uint32_t number, const eDomainInfo* context) {
  // Computed in 64 bits so that the range check sees the true result and not a wrapped one. Number
  // 2 gives 2 * 4 + 3 = 11; the largest number that fits is 1073741823, which gives 4294967295.
  const std::uint64_t word = std::uint64_t{number} * addressSizeInBytes + relativeTag;
  // The context serves only to place the message. It is null for an argn at the root of a
  // descriptor, where no constructed library has been entered, and the message then carries a
  // default cursor.
  if (word > 0xFFFFFFFFu)
    messageMgr::internalErrorf(context ? context->_getCursor() : basicTypes::cursor{},
                               u"%s: type parameter number % does not fit a type reference",
                               u"typeDescriptorGenerator::generate_ArgumentLibraryDescriptor", number);
  return {nullptr, static_cast<std::uint32_t>(word)};
}

// The block {-> D's descriptor, the element references}, finished; the word points to it.
referenceWord constructedLibrary(const Descriptor::constructlib& node,
                                 std::span<const referenceWord> elements, ISegment* section) {
  eDomainInfo& base = *node.domain->_getInfoOfBaseDomain();
  readOnlyDataAllocator_interface* block =
      constantTermAllocator::_createROAllocator(section, u"generate_ArgumentLibraryDescriptor_constructLib");
  // The tag is added to this block's address, so the address must have zero low bits; without
  // alignment the tag could not be told from the address.
  block->setAlign(true);
  block->putReference(base._gen_GetTypeDescriptorReferedEntity());
  for (const referenceWord& element : elements) put(*block, element);
  // The tag follows the domain's parameter count, not the number of elements put above. The two
  // agree for descriptors that have passed checkArgumentLibraryDescriptors.
  return {block->finish(), base.typeParameterCount() == 1 ? oneArgumentTag : manyArgumentsTag};
}

} // namespace

void generate_ArgumentLibraryDescriptor(const Descriptor* descriptor, readOnlyDataAllocator_interface& block,
                                        ISegment* section) {
  // Post-order: a constructed library is laid once the words of its elements are known.
  struct step {
    const Descriptor* node;
    // False on the first visit, which schedules the elements; true on the second, when their words
    // are ready and the block can be laid.
    bool elementsDone;
  };
  std::vector<step> work{{descriptor, false}};
  // Finished words that no enclosing library has taken yet, the latest at the back.
  std::vector<referenceWord> words;
  const eDomainInfo* context = nullptr;
  while (!work.empty()) {
    const step current = work.back();
    work.pop_back();
    switch (static_cast<Descriptor::Kind>(current.node->kind)) {
    case Descriptor::Kind::self:
      words.push_back({nullptr, relativeTag});
      break;
    case Descriptor::Kind::argn:
      words.push_back(argnWord(eTree::as<Descriptor::argn>(current.node).index, context));
      break;
    case Descriptor::Kind::typelibrary:
      words.push_back({eTree::as<Descriptor::typelibrary>(current.node)
                           .domain->_getInfoOfBaseDomain()
                           ->_gen_GetTypeLibraryReferedEntity(),
                       0});
      break;
    case Descriptor::Kind::constructlib: {
      const auto& construct = eTree::as<Descriptor::constructlib>(current.node);
      context = construct.domain;
      if (!current.elementsDone) {
        // The node goes back below its elements, so it is popped again only after all of them have
        // left their words.
        work.push_back({current.node, true});
        // Pushed last to first, so that the first parameter is popped first and the words come out
        // in argument order. The counter runs one above the index because an unsigned value cannot
        // drop below 0 to end the loop.
        for (std::uint32_t i = construct.parameters.size(); i > 0; --i)
          work.push_back({construct.parameters[i - 1], false});
        break;
      }
      const std::size_t count = construct.parameters.size();
      // The topmost count words belong to this node. For a library with the elements argn 1 and
      // self, the words 7 and 3 are copied out here, removed, and replaced by one tagged pointer
      // to the new block.
      const std::vector<referenceWord> elements(words.end() - static_cast<std::ptrdiff_t>(count),
                                                words.end());
      words.resize(words.size() - count);
      words.push_back(constructedLibrary(construct, elements, section));
      break;
    }
    }
  }
  // Each node leaves one word in place of those of its elements, so the root's word is the one
  // left. Writing it last means that the nested blocks are already finished when the caller's
  // block refers to them.
  put(block, words.back());
}

void generate_ArgumentLibraryDescriptorsAll(const eTree::eFunctorInfo& functor,
                                            readOnlyDataAllocator_interface& block, ISegment* section) {
  functor._getArgLibDescriptor_nd([&](std::uint32_t, const Descriptor* descriptor) {
    generate_ArgumentLibraryDescriptor(descriptor, block, section);
    return true;
  });
}

void checkArgumentLibraryDescriptors(const eTree::eFunctorInfo& functor) {
  std::vector<const Descriptor*> work;
  functor._getArgLibDescriptor_nd([&](std::uint32_t, const Descriptor* descriptor) {
    work.push_back(descriptor);
    return true;
  });
  // The collected list is complete at this point, so its size can be compared with the arity
  // before the loop below starts to consume it.
  if (work.size() != static_cast<std::size_t>(functor.getArity()))
    messageMgr::internalErrorf(functor._getCursor(),
                               u"%s: functor '%s' has % type references for % arguments",
                               u"typeDescriptorGenerator::generate_ArgumentLibraryDescriptorsAll",
                               functor.originalName(), work.size(), functor.getArity());
  while (!work.empty()) {
    const Descriptor* descriptor = work.back();
    work.pop_back();
    // Only constructed libraries have nested references, so the other kinds need no further check.
    if (!eTree::is<Descriptor::constructlib>(descriptor)) continue;
    const auto& construct = eTree::as<Descriptor::constructlib>(descriptor);
    const std::uint32_t parameters = construct.domain->_getInfoOfBaseDomain()->typeParameterCount();
    if (construct.parameters.size() != parameters)
      messageMgr::internalErrorf(
          construct.domain->_getCursor(), u"%s: % type arguments for domain '%s' of % type parameters",
          u"typeDescriptorGenerator::generate_ArgumentLibraryDescriptor_constructLib",
          construct.parameters.size(), eTree::eTools::_domain2Message(construct.domain), parameters);
    // Nested arguments join the same work list, so a wrong count is found at any depth without
    // recursion. The order of checking differs from the order of laying, which does not matter
    // here.
    work.insert(work.end(), construct.parameters.begin(), construct.parameters.end());
  }
}

} // namespace cvx::compiler::Generation::typeReferences
