// Type reference resolution and type names for messages.
#include "typeLibrary.h"

#include "coreError.h"

namespace cvx::runtime {

// The two low bits of `reference` are the tag and the rest locates the data. Tag 0 is already a
// library address and comes back unchanged. Nested references resolve against the same `library`,
// so a tag 3 inside a pair or record still picks an argument of the outermost instance.
TermAddress resolveTypeReference(TermMemory memory, TermAllocator& allocator, TermWord reference,
                                 TermAddress library) {
  switch (reference & 3) {
  case 0:
    return reference;
  case 1: {
    const TermAddress pair = reference - 1;
    const TermAddress result = allocator.allocate(8);
    memory.setWord(result, memory.word(pair, 0));
    memory.setWord(result + 4, resolveTypeReference(memory, allocator, memory.word(pair, 1), library));
    return result;
  }
  case 2: {
    const TermAddress record = reference - 2;
    const TermAddress descriptorAddress = memory.word(record, 0);
    const std::uint32_t n = memory.word(descriptorAddress, descriptor::typeParameters);
    // One word for the descriptor and one per parameter: n = 2 takes 12 bytes.
    const TermAddress result = allocator.allocate(4 * (n + 1));
    memory.setWord(result, descriptorAddress);
    // Argument k goes to byte 4 * k, where a tag 3 reference into the new library will look for
    // it.
    for (std::uint32_t k = 1; k <= n; ++k)
      memory.setWord(result + 4 * k,
                     resolveTypeReference(memory, allocator, memory.word(record, k), library));
    return result;
  }
  default:
    // 3 is the library itself; 11 gives offset 8, the library's second argument.
    return reference == 3 ? library : memory.word(library + (reference - 3));
  }
}

TermAddress functorArgumentType(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                TermAddress record, std::uint32_t firstArgumentWord, std::uint32_t i) {
  return resolveTypeReference(memory, allocator, memory.word(record, firstArgumentWord + i), library);
}

std::u16string qualifiedName(TermMemory memory, TermAddress library) {
  const TypeView type(memory, library);
  const TermAddress scope = type.descriptorWord(descriptor::scope);
  // Without a scope the name is empty and the result starts with "::".
  const std::u16string_view scopeName = scope ? memory.text(memory.word(scope, descriptor::name)) : u"";
  return qualifiedTypeName(scopeName, type.name());
}

void raiseUnsupportedType(std::uint32_t kind) {
  raiseCoreError(ErrorCode::unsupportedTypeDescriptor, {typeKindName(kind)});
}

} // namespace cvx::runtime
