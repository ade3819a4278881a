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
// Whether the elements of an inline array can hold an address: a structure with a field that is
// a pointer for the collector, or a union with such an alternative. Their raw bytes must not be
// taken from outside data.
bool inlineElementsHoldAddresses(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary);
// Size of a functorless (4 x arity) or aligned (offsets[arity]) structure of the descriptor.
std::uint32_t structureSize(TermMemory memory, TermAddress structureDescriptor);
// The term word of the aligned field at `field` of type `fieldType`: small integers and
// characters widened, 8-byte values (in structures without type parameters) and inline arrays
// as the field's address, every other field's stored word.
TermWord alignedFieldValue(TermMemory memory, TermAddress field, TermAddress fieldType,
                           bool structureIsGeneric);
// Stores a term word into the aligned field at `field` of type `fieldType`: characters and small
// integers by their size, inline strings copied (error 330 when too long), other inline arrays
// copied from the block the word points to, every other type as the word itself.
void setAlignedField(TermMemory memory, TermAllocator& allocator, TermAddress fieldType, TermAddress field,
                     TermWord value);
// The collector's pointer mask for a block of the functor `record` of the type library's domain
// (0: pointer-free, 0xFFFF: fully scanned, otherwise bit i marks word i). Generic instances get
// a mask computed from their actual argument types while it fits in bits 0 to 6; otherwise, and
// for domains without type parameters, the functor record's stored mask.
std::uint32_t blockPointerMask(TermMemory memory, TermAllocator& allocator, TermAddress library,
                               TermAddress record);
// An 80-bit extended real (10 bytes, little-endian) converted to a double.
double extendedToDouble(const std::uint8_t* tenBytes);
// Error 330 (length + 1, maximum) when the text at `text` does not fit `maximum` characters of
// `characterSize` bytes (2: UTF-16, else 8-bit) with its terminator.
void stringOverrunCheck(TermMemory memory, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize);
// Copies the text into an inline string field and fills the rest with zero; error 330 as above.
void copyStringToInline(TermMemory memory, TermAddress field, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize);

} // namespace cvx::runtime
