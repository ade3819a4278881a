// Builds type descriptors, functor records and type libraries in the layouts of
// typeDescriptorLayout.h inside a TermArena, for tests of the term algorithms in both trees.
// References returned by `ref` are tag-0 references (the address of a one-word library).
#pragma once

#include "termArena.h"
#include "typeDescriptorLayout.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::runtime {

class TypeDescriptorBuilder {
public:
  explicit TypeDescriptorBuilder(TermArena& arena) : arena_(arena) {}

  // A descriptor of a kind that needs no more than its common words.
  TermAddress simple(TypeKind kind, std::u16string_view name, TermWord word3 = 0);
  TermAddress signedDomain(std::u16string_view name, std::uint32_t size, std::int32_t lo, std::int32_t hi);
  TermAddress unsignedDomain(std::u16string_view name, std::uint32_t size, std::uint32_t lo,
                             std::uint32_t hi);
  TermAddress realDomain(std::u16string_view name, std::uint32_t size, double lo, double hi,
                         std::uint32_t digits);
  TermAddress integer64Domain(std::u16string_view name, bool isSigned);

  struct Functor {
    std::u16string_view name;
    std::vector<TermWord> argumentReferences;
    std::uint32_t mask = 0;
  };
  // Compound (kind 11) or fact-database (15, 16) domain with functors numbered from 1.
  TermAddress compound(std::u16string_view name, const std::vector<Functor>& functors,
                       TypeKind kind = TypeKind::compoundType, std::uint32_t typeParameters = 0);
  // The list domain of an element type: functor 1 "|" (the cell), functor 2 "[]".
  TermAddress list(std::u16string_view name, TermWord elementReference, std::uint32_t typeParameters = 0);
  TermAddress functorless(std::u16string_view name, const Functor& functor, std::uint32_t typeParameters = 0);
  struct Field {
    TermWord reference;
    std::uint16_t offset;
  };
  TermAddress aligned(std::u16string_view name, std::u16string_view functorName,
                      const std::vector<Field>& fields, std::uint16_t size, std::uint32_t typeParameters = 0);
  TermAddress enumeric(std::u16string_view name, const std::vector<std::u16string_view>& values);
  TermAddress inlineArray(std::uint32_t count, TermWord elementReference);
  // Gives a descriptor an owning scope of the given name.
  void setScope(TermAddress descriptor, std::u16string_view scopeName);

  // A one-word type library for a descriptor, usable as a tag-0 reference.
  TermAddress library(TermAddress descriptor);
  TermWord ref(TermAddress descriptor) { return library(descriptor); }
  // A library of a generic instance: {descriptor, argument libraries...}.
  TermAddress genericLibrary(TermAddress descriptor, const std::vector<TermAddress>& arguments);

private:
  TermAddress functorRecord(const Functor& functor, std::uint32_t firstArgumentWord);
  TermArena& arena_;
};

} // namespace cvx::runtime
