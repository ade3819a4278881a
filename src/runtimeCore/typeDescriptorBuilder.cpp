// Building type descriptors in a term arena.
#include "typeDescriptorBuilder.h"

#include <cstring>

namespace cvx::runtime {

// Lays out type descriptors, functor records and type libraries as 32-bit words in the arena and
// returns their addresses. Fixed-size descriptors are written in one call, those with a list of
// functors or values are allocated and filled by index. A descriptor is not itself a type
// reference: it is first wrapped in a library, whose address then serves as an argument reference.
// Argument types are therefore normally built before the functors that mention them.
TermAddress TypeDescriptorBuilder::simple(TypeKind kind, std::u16string_view name, TermWord word3) {
  return arena_.words({static_cast<TermWord>(kind), arena_.text(name), 0, word3});
}

// The bounds are stored as their two's complement bits, so -1 becomes 0xFFFFFFFF; only the kind
// word tells a reader to take them as signed.
TermAddress TypeDescriptorBuilder::signedDomain(std::u16string_view name, std::uint32_t size, std::int32_t lo,
                                                std::int32_t hi) {
  return arena_.words({static_cast<TermWord>(TypeKind::signedIntegralType), arena_.text(name), 0, size,
                       static_cast<TermWord>(lo), static_cast<TermWord>(hi)});
}

TermAddress TypeDescriptorBuilder::unsignedDomain(std::u16string_view name, std::uint32_t size,
                                                  std::uint32_t lo, std::uint32_t hi) {
  return arena_.words(
      {static_cast<TermWord>(TypeKind::unsignedIntegralType), arena_.text(name), 0, size, lo, hi});
}

TermAddress TypeDescriptorBuilder::realDomain(std::u16string_view name, std::uint32_t size, double lo,
                                              double hi, std::uint32_t digits) {
  // The four zeros after the size reserve words 4 to 7 for the two doubles, which are copied in
  // below at byte offsets 16 and 24.
  const TermAddress d = arena_.words(
      {static_cast<TermWord>(TypeKind::floatType), arena_.text(name), 0, size, 0, 0, 0, 0, digits});
  std::memcpy(arena_.memory().writableBytes(d + 16), &lo, 8);
  std::memcpy(arena_.memory().writableBytes(d + 24), &hi, 8);
  return d;
}

TermAddress TypeDescriptorBuilder::integer64Domain(std::u16string_view name, bool isSigned) {
  const TypeKind kind = isSigned ? TypeKind::signed64IntegralType : TypeKind::unsigned64IntegralType;
  // Each bound is written low word first: 0, 0x80000000 is -2^63 and ~0, 0x7FFFFFFF is 2^63 - 1.
  return isSigned ? arena_.words({static_cast<TermWord>(kind), arena_.text(name), 0, 8, 0, 0x80000000u, ~0u,
                                  0x7FFFFFFFu})
                  : arena_.words({static_cast<TermWord>(kind), arena_.text(name), 0, 8, 0, 0, ~0u, ~0u});
}

// The caller picks the word where arguments start, so one helper serves compound (2), aligned (3)
// and fact (4) records. Words between word 1 and that start are not written here.
TermAddress TypeDescriptorBuilder::functorRecord(const Functor& functor, std::uint32_t firstArgumentWord) {
  const std::uint32_t arity = static_cast<std::uint32_t>(functor.argumentReferences.size());
  const TermAddress record = arena_.allocate(4 * (firstArgumentWord + arity));
  arena_.set(record, functorRecord::name, arena_.text(functor.name));
  // Arity 2 with mask 1 gives 0x00010002. The arity must stay below 65536, or it would run into
  // the mask.
  arena_.set(record, functorRecord::arityAndMask, arity | functor.mask << 16);
  for (std::uint32_t i = 0; i < arity; ++i)
    arena_.set(record, firstArgumentWord + i, functor.argumentReferences[i]);
  return record;
}

TermAddress TypeDescriptorBuilder::compound(std::u16string_view name, const std::vector<Functor>& functors,
                                            TypeKind kind, std::uint32_t typeParameters) {
  const std::uint32_t n = static_cast<std::uint32_t>(functors.size());
  // Five leading words, up to and including the functor count, then one word for each functor.
  const TermAddress d = arena_.allocate(4 * (5 + n));
  arena_.set(d, descriptor::kind, static_cast<TermWord>(kind));
  arena_.set(d, descriptor::name, arena_.text(name));
  arena_.set(d, descriptor::typeParameters, typeParameters);
  arena_.set(d, descriptor::functorCount, n);
  const bool facts = kind == TypeKind::classFactsDatabaseType || kind == TypeKind::objectFactsDatabaseType;
  // The loop counts from 0 but functors from 1, so functor 1 lands in word 5.
  for (std::uint32_t f = 0; f < n; ++f)
    arena_.set(
        d, descriptor::functorCount + 1 + f,
        functorRecord(functors[f], facts ? functorRecord::factFirstArgument : functorRecord::firstArgument));
  return d;
}

// The cell must stay functor 1, because type naming takes the element type from that functor's
// first argument. For a generic list, pass 7 as the element reference (tag 3, byte offset 4, hence
// word 1 of the list's own library) and 1 as typeParameters.
TermAddress TypeDescriptorBuilder::list(std::u16string_view name, TermWord elementReference,
                                        std::uint32_t typeParameters) {
  return compound(name, {{u"|", {elementReference, 0}, 0}, {u"[]", {}, 0}}, TypeKind::compoundType,
                  typeParameters);
}

TermAddress TypeDescriptorBuilder::functorless(std::u16string_view name, const Functor& functor,
                                               std::uint32_t typeParameters) {
  // Word 4 is the alignment here, 1 byte, not a functor count; the single record follows in word
  // 5.
  return arena_.words({static_cast<TermWord>(TypeKind::functorlessType), arena_.text(name), 0, typeParameters,
                       1, functorRecord(functor, functorRecord::firstArgument)});
}

TermAddress TypeDescriptorBuilder::aligned(std::u16string_view name, std::u16string_view functorName,
                                           const std::vector<Field>& fields, std::uint16_t size,
                                           std::uint32_t typeParameters) {
  Functor functor{functorName, {}, 0};
  for (const Field& f : fields) functor.argumentReferences.push_back(f.reference);
  const TermAddress record = functorRecord(functor, functorRecord::alignedFirstArgument);
  const std::uint32_t arity = static_cast<std::uint32_t>(fields.size());
  // One more offset than fields: the last entry is the total size. Fields at 0 and 4 with size 8
  // give 0, 4, 8 in six bytes.
  const TermAddress offsets = arena_.allocate(2 * (arity + 1));
  for (std::uint32_t i = 0; i <= arity; ++i) {
    const std::uint16_t offset = i < arity ? fields[i].offset : size;
    std::memcpy(arena_.memory().writableBytes(offsets + 2 * i), &offset, 2);
  }
  // Fills word 2, which functorRecord left open before the first argument at word 3.
  arena_.set(record, functorRecord::alignedOffsets, offsets);
  return arena_.words({static_cast<TermWord>(TypeKind::alignedFunctorlessType), arena_.text(name), 0,
                       typeParameters, 1, record});
}

TermAddress TypeDescriptorBuilder::enumeric(std::u16string_view name,
                                            const std::vector<std::u16string_view>& values) {
  const std::uint32_t n = static_cast<std::uint32_t>(values.size());
  const TermAddress d = arena_.allocate(4 * (5 + n));
  arena_.set(d, descriptor::kind, static_cast<TermWord>(TypeKind::enumericType));
  arena_.set(d, descriptor::name, arena_.text(name));
  arena_.set(d, descriptor::valueCount, n);
  // Value numbers start at 1, so the name at index 0 goes to word 5.
  for (std::uint32_t v = 0; v < n; ++v) arena_.set(d, descriptor::valueCount + 1 + v, arena_.text(values[v]));
  return d;
}

// The element type sits in word 2 of a separate record, where a functor record has its first
// argument. Word 3 of the descriptor, the type parameter count, is 0, so isSameType tells inline
// arrays apart by descriptor alone, not by count or element type.
TermAddress TypeDescriptorBuilder::inlineArray(std::uint32_t count, TermWord elementReference) {
  const TermAddress record = arena_.words({0, 0, elementReference});
  return arena_.words({static_cast<TermWord>(TypeKind::inlineType), arena_.text(u""), 0, 0, count, record});
}

void TypeDescriptorBuilder::setScope(TermAddress d, std::u16string_view scopeName) {
  // Readers take the scope's name from word 1 of another descriptor, so a plain one is made just
  // to carry the name.
  arena_.set(d, descriptor::scope, simple(TypeKind::pointerType, scopeName));
}

// Separate libraries of one descriptor still count as the same type, as isSameType compares the
// descriptors they hold.
TermAddress TypeDescriptorBuilder::library(TermAddress d) {
  return arena_.words({d});
}

// The arguments are libraries, not descriptors. Their number must equal the descriptor's type
// parameter count, since walks take the count from there and would read past a shorter library.
TermAddress TypeDescriptorBuilder::genericLibrary(TermAddress d, const std::vector<TermAddress>& arguments) {
  const TermAddress lib = arena_.allocate(4 * (1 + static_cast<std::uint32_t>(arguments.size())));
  arena_.set(lib, 0, d);
  for (std::size_t k = 0; k < arguments.size(); ++k)
    arena_.set(lib, static_cast<std::uint32_t>(k + 1), arguments[k]);
  return lib;
}

} // namespace cvx::runtime
