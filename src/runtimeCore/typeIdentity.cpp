// Type identity, structural order and full names. The pairwise walks over type arguments keep
// their own work lists; names recurse over type arguments only to a fixed depth.
#include "typeIdentity.h"

#include "termLayout.h"
#include "typeLibrary.h"

#include <utility>
#include <vector>

namespace cvx::runtime {
namespace {

// Tests two type libraries for identity, orders them by structure and spells out a type's name
// with its arguments. All three rely on typeArgumentCount, which takes the number from the
// descriptor, so a library must hold that many argument words. Identity compares descriptors,
// while the structural order looks only at kinds and argument counts; two different enumerations
// are therefore equal in that order without being the same type.
constexpr std::uint32_t interfaceTypeParameters = 7;
constexpr std::uint32_t deepestNamedArgument = 32;

bool isStructureKind(TypeKind kind) {
  return kind == TypeKind::compoundType || kind == TypeKind::functorlessType ||
         kind == TypeKind::alignedFunctorlessType;
}

// Alternatives are matched by descriptor address, so the caller passes a descriptor, not a
// library.
bool unionListsAlternative(TermMemory memory, TermAddress unionLibrary, TermAddress alternative) {
  const TypeView type(memory, unionLibrary);
  const std::uint32_t count = type.descriptorWord(descriptor::unionCount);
  for (std::uint32_t a = 1; a <= count; ++a)
    if (type.descriptorWord(descriptor::unionCount + a) == alternative) return true;
  return false;
}

void appendName(TermMemory memory, TermAllocator& allocator, TermAddress library, std::u16string& out,
                std::uint32_t depth) {
  // Depths 0 to 32 are spelled out; anything deeper becomes an ellipsis, which bounds the
  // recursion.
  if (depth > deepestNamedArgument) {
    out += u"...";
    return;
  }
  // Lists are caught before the general form and print as the element type and a star, so a list
  // of lists of T gives T**. Other arguments go in braces, as in M{T,U*}.
  if (isListDomain(memory, library)) {
    const TypeView type(memory, library);
    const TermAddress cell = type.descriptorWord(descriptor::functorCount + 1);
    // The element reference is resolved against this library, because in a generic list it may
    // point back to the list's own type argument.
    appendName(memory, allocator,
               functorArgumentType(memory, allocator, library, cell, functorRecord::firstArgument, 0), out,
               depth + 1);
    out += u"*";
    return;
  }
  out += qualifiedName(memory, library);
  const std::uint32_t n = typeArgumentCount(memory, library);
  if (n == 0) return;
  out += u"{";
  for (std::uint32_t k = 1; k <= n; ++k) {
    if (k > 1) out += u",";
    appendName(memory, allocator, memory.word(library, k), out, depth + 1);
  }
  out += u"}";
}

} // namespace

// Word 3 is a parameter count only for some kinds: numeric kinds keep their size there and
// interfaces a descriptor address, whose word 7 is read instead.
std::uint32_t typeArgumentCount(TermMemory memory, TermAddress library) {
  const TypeView type(memory, library);
  switch (type.kind()) {
  case TypeKind::compoundType:
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
  case TypeKind::inlineType:
    return type.typeParameterCount();
  case TypeKind::interfaceType:
    return memory.word(type.descriptorWord(descriptor::interfaceDescriptor), interfaceTypeParameters);
  default:
    return 0;
  }
}

bool isSameType(TermMemory memory, TermAddress source, TermAddress target, bool unionAcceptsAlternative) {
  const TypeView from(memory, source), to(memory, target);
  // The union rule applies only to the outermost types. Nested arguments need equal descriptors,
  // so a list of a structure is not a list of a union that includes it.
  if (from.descriptor() != to.descriptor())
    return unionAcceptsAlternative && isStructureKind(from.kind()) &&
           to.kind() == TypeKind::functorlessUnionType &&
           unionListsAlternative(memory, target, from.descriptor());
  std::vector<std::pair<TermAddress, TermAddress>> pending{{source, target}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (a == b) continue;
    if (memory.word(a) != memory.word(b)) return false;
    // Pushed last to first, so that argument 1 is popped first; a count of 0 skips the loop.
    for (std::uint32_t k = typeArgumentCount(memory, a); k >= 1; --k)
      pending.emplace_back(memory.word(a, k), memory.word(b, k));
  }
  return true;
}

CompareResult compareTypeStructure(TermMemory memory, TermAddress a, TermAddress b) {
  std::vector<std::pair<TermAddress, TermAddress>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x == y) continue;
    const TypeView typeX(memory, x), typeY(memory, y);
    if (typeX.kindNumber() != typeY.kindNumber())
      return compareNumbers(typeX.kindNumber(), typeY.kindNumber());
    const std::uint32_t countX = typeArgumentCount(memory, x), countY = typeArgumentCount(memory, y);
    if (countX != countY) return compareNumbers(countX, countY);
    // Here the push order decides the result: argument 1, with all that is nested in it, is
    // compared before argument 2. Arguments {string, symbol} against {symbol, string} are settled
    // by kinds 1 and 2 of the first pair.
    for (std::uint32_t k = countX; k >= 1; --k) pending.emplace_back(memory.word(x, k), memory.word(y, k));
  }
  return CompareResult::equal;
}

std::u16string fullTypeName(TermMemory memory, TermAllocator& allocator, TermAddress library) {
  std::u16string name;
  appendName(memory, allocator, library, name, 0);
  return name;
}

} // namespace cvx::runtime
