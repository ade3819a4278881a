// Operations on the memory layout of terms that every term algorithm shares: the size of a
// term's top block, list length, the pointer test of a type, field and element sizes of aligned
// structures and inline arrays, the reading of aligned fields and the inline-string checks.
#pragma once

#include "typeLibrary.h"

namespace cvx::runtime {

// Bytes of the term's top block (strings with their terminator, binaries with their size word).
std::uint32_t sizeOfTerm(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term);
// Number of list cells from `list` on (cells have word 0 = 1).
std::uint32_t listLength(TermMemory memory, TermAddress list);
// The list domain: the compound domain whose first functor's name begins with "|".
bool isListDomain(TermMemory memory, TermAddress library);
// Whether a term word of the type is a pointer for the collector; kind 23 raises 339.
bool isPointerWord(TermMemory memory, TermAddress library);
// Bytes a field of the type takes in an aligned structure; kinds 15 and 16 raise 339.
std::uint32_t fieldSize(TermMemory memory, TermAllocator& allocator, TermAddress library);
// The element type of an inline array (kind 23) and the size of one element.
TermAddress inlineArrayElementType(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary);
std::uint32_t inlineArrayElementSize(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary);
// Size of a functorless (4 x arity) or aligned (offsets[arity]) structure of the descriptor.
std::uint32_t structureSize(TermMemory memory, TermAddress structureDescriptor);
// The term word of the aligned field at `field` of type `fieldType`: small integers and
// characters widened, 8-byte values (in structures without type parameters) and inline arrays
// as the field's address, every other field's stored word.
TermWord alignedFieldValue(TermMemory memory, TermAddress field, TermAddress fieldType,
                           bool structureIsGeneric);
// Error 330 (length + 1, maximum) when the text at `text` does not fit `maximum` characters of
// `characterSize` bytes (2: UTF-16, else 8-bit) with its terminator.
void stringOverrunCheck(TermMemory memory, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize);
// Copies the text into an inline string field and fills the rest with zero; error 330 as above.
void copyStringToInline(TermMemory memory, TermAddress field, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize);

} // namespace cvx::runtime
