// Term layout operations over term memory.
#include "termLayout.h"

#include "coreError.h"
#include "numberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace cvx::runtime {
namespace {

// Being noreturn, it can end a switch branch of a function that must return a value.
[[noreturn]] void internalError(const char* text) {
  raiseCoreError(ErrorCode::internalError, {text});
}

// Counts characters without the terminator; a characterSize other than 2 is taken as 8-bit text.
std::uint32_t textUnits(TermMemory memory, TermAddress text, std::uint32_t characterSize) {
  return characterSize == 2 ? static_cast<std::uint32_t>(memory.text(text).size())
                            : static_cast<std::uint32_t>(memory.text8(text).size());
}

} // namespace

// Takes a descriptor, not a type library, so that a union's alternative, which is known only by
// its descriptor, can be measured too.
std::uint32_t structureSize(TermMemory memory, TermAddress structureDescriptor) {
  const TermAddress record = memory.word(structureDescriptor, descriptor::singleFunctor);
  const std::uint32_t arity = functorArity(memory, record);
  // The offset table has one entry more than there are fields, and the last is the size of the
  // whole structure: with arity 3, the entries at bytes 0, 2 and 4 are field offsets and the one
  // at byte 6 is the size.
  if (memory.word(structureDescriptor, descriptor::kind) ==
      static_cast<std::uint32_t>(TypeKind::alignedFunctorlessType))
    return memory.half(memory.word(record, functorRecord::alignedOffsets) + 2 * arity);
  return 4 * arity;
}

TermAddress inlineArrayElementType(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary) {
  const TypeView array(memory, arrayLibrary);
  const TermAddress record = array.descriptorWord(descriptor::arrayElementRecord);
  // The reference is resolved in the context of the array's own library, so an element type that
  // depends on the array's type arguments comes out concrete.
  return resolveTypeReference(memory, allocator, memory.word(record, descriptor::arrayElementTypeInRecord),
                              arrayLibrary);
}

std::uint32_t inlineArrayElementSize(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary) {
  const TypeView element(memory, inlineArrayElementType(memory, allocator, arrayLibrary));
  switch (element.kind()) {
  // An array of strings is inline text: each element is one character, not a pointer to a string.
  case TypeKind::stringType:
    return 2;
  case TypeKind::string8Type:
    return 1;
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
    return structureSize(memory, element.descriptor());
  case TypeKind::functorlessUnionType:
    // The first alternative's size is taken for the whole union, as sizeOfTerm does for a union
    // term.
    return structureSize(memory, element.descriptorWord(descriptor::unionCount + 1));
  default:
    raiseUnsupportedType(element.kindNumber());
  }
}

namespace {

// Works in mutual recursion with inlineElementsHoldAddresses, so a structure inside an inline
// array inside a structure is searched down to its fields.
bool structureHoldsAddresses(TermMemory memory, TermAllocator& allocator, TermAddress structureLibrary) {
  const TypeView structure(memory, structureLibrary);
  const TermAddress record = structure.descriptorWord(descriptor::singleFunctor);
  const bool aligned = structure.kind() == TypeKind::alignedFunctorlessType;
  const std::uint32_t firstReference =
      aligned ? functorRecord::alignedFirstArgument : functorRecord::firstArgument;
  for (std::uint32_t i = 0; i < functorArity(memory, record); ++i) {
    const TermAddress fieldType =
        functorArgumentType(memory, allocator, structureLibrary, record, firstReference, i);
    // Inline arrays are split off first because isPointerWord raises an error for them; their
    // elements lie in the structure itself and have to be searched.
    const bool holds = TypeView(memory, fieldType).kind() == TypeKind::inlineType
                           ? inlineElementsHoldAddresses(memory, allocator, fieldType)
                           : isPointerWord(memory, fieldType);
    if (holds) return true;
  }
  return false;
}

} // namespace

bool inlineElementsHoldAddresses(TermMemory memory, TermAllocator& allocator, TermAddress arrayLibrary) {
  const TermAddress elementType = inlineArrayElementType(memory, allocator, arrayLibrary);
  const TypeView element(memory, elementType);
  switch (element.kind()) {
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
    return structureHoldsAddresses(memory, allocator, elementType);
  case TypeKind::functorlessUnionType:
    for (std::uint32_t a = 1; a <= element.descriptorWord(descriptor::unionCount); ++a) {
      // An alternative is given as a bare descriptor, but the search wants a type library. A
      // one-word block holding the descriptor serves as a library without type arguments.
      const TermAddress alternative = allocator.allocate(4);
      memory.setWord(alternative, element.descriptorWord(descriptor::unionCount + a));
      if (structureHoldsAddresses(memory, allocator, alternative)) return true;
    }
    return false;
  default:
    // Elements of other kinds, such as the characters of inline text, count as free of addresses.
    return false;
  }
}

// Counts only the block that the term word refers to; blocks reached through its arguments are not
// included.
std::uint32_t sizeOfTerm(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord term) {
  const TypeView type(memory, library);
  switch (type.kind()) {
  case TypeKind::stringType:
  case TypeKind::symbolType:
    // Two bytes for each code unit and two for the terminator: "abc" gives 8, where the 8-bit form
    // below gives 4.
    return 2 * static_cast<std::uint32_t>(memory.text(term).size()) + 2;
  case TypeKind::string8Type:
    return static_cast<std::uint32_t>(memory.text8(term).size()) + 1;
  case TypeKind::characterType:
    return 2;
  case TypeKind::binaryType:
    // The size word already includes itself, so nothing is added.
    return memory.word(term - 4);
  case TypeKind::pointerType:
  case TypeKind::enumericType:
  case TypeKind::othersArrowType:
  case TypeKind::interfaceType:
  case TypeKind::handleType:
    return 4;
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::floatType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return type.numericSize();
  case TypeKind::factDbType:
  case TypeKind::ravaveArrowType:
  case TypeKind::anyType:
    return 8;
  case TypeKind::compoundType: {
    const std::uint32_t functor = memory.word(term);
    const std::uint32_t count = type.descriptorWord(descriptor::functorCount);
    // Checked before the functor number is used as an index into the descriptor. Zero is invalid
    // too, since functors are numbered from 1.
    if (functor < 1 || functor > count) internalError("sizeOfTerm: unknown or invalid type");
    // One word for the functor and one for each argument: arity 2 gives 12 bytes.
    return 4 + 4 * functorArity(memory, type.descriptorWord(descriptor::functorCount + functor));
  }
  case TypeKind::functorlessType:
  case TypeKind::alignedFunctorlessType:
    return structureSize(memory, type.descriptor());
  case TypeKind::inlineType:
    return type.descriptorWord(descriptor::arrayElementCount) *
           inlineArrayElementSize(memory, allocator, library);
  case TypeKind::functorlessUnionType:
    return structureSize(memory, type.descriptorWord(descriptor::unionCount + 1));
  default:
    internalError("sizeOfTerm: unknown or invalid type");
  }
}

// Follows word 2, the tail, until a block whose first word is not 1; the empty list gives 0. The
// domain is not checked, so the caller must pass a list.
std::uint32_t listLength(TermMemory memory, TermAddress list) {
  std::uint32_t n = 0;
  while (memory.word(list) == 1) {
    ++n;
    list = memory.word(list, 2);
  }
  return n;
}

bool isListDomain(TermMemory memory, TermAddress library) {
  const TypeView type(memory, library);
  // A domain without functors has no first record, so the count must be tested before that record
  // is read.
  if (type.kind() != TypeKind::compoundType || type.descriptorWord(descriptor::functorCount) == 0)
    return false;
  const TermAddress first = type.descriptorWord(descriptor::functorCount + 1);
  const std::u16string_view name = memory.text(memory.word(first, functorRecord::name));
  return !name.empty() && name[0] == u'|';
}

bool isPointerWord(TermMemory memory, TermAddress library) {
  const TypeView type(memory, library);
  switch (type.kind()) {
  case TypeKind::characterType:
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::enumericType:
  case TypeKind::handleType:
    return false;
  case TypeKind::floatType:
    // A 4-byte real is stored in the word itself, while an 8-byte one is a block that the word
    // points to.
    return type.numericSize() > 4;
  case TypeKind::inlineType:
    // An inline array lies within its structure and has no term word of its own, so the question
    // has no answer for it.
    raiseUnsupportedType(type.kindNumber());
  default: {
    const std::uint32_t kind = type.kindNumber();
    // The remaining known kinds, 64-bit integers among them, are held by address. A number outside
    // 1 to 25 gives false.
    return kind >= 1 && kind <= 25;
  }
  }
}

// Unlike sizeOfTerm, this measures the place in the structure and not the term behind it: a string
// field takes 4 bytes for its pointer however long the text is.
std::uint32_t fieldSize(TermMemory memory, TermAllocator& allocator, TermAddress library) {
  const TypeView type(memory, library);
  switch (type.kind()) {
  case TypeKind::characterType:
    return 2;
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType:
  case TypeKind::floatType:
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return type.numericSize();
  case TypeKind::inlineType:
    // The whole array lies in the field: inline UTF-16 text of 16 characters takes 32 bytes.
    return type.descriptorWord(descriptor::arrayElementCount) *
           inlineArrayElementSize(memory, allocator, library);
  case TypeKind::classFactsDatabaseType:
  case TypeKind::objectFactsDatabaseType:
    raiseUnsupportedType(type.kindNumber());
  default:
    return 4;
  }
}

TermWord alignedFieldValue(TermMemory memory, TermAddress field, TermAddress fieldType,
                           bool structureIsGeneric) {
  const TypeView type(memory, fieldType);
  switch (type.kind()) {
  case TypeKind::characterType:
    return memory.half(field);
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType: {
    const bool isSigned = type.kind() == TypeKind::signedIntegralType;
    switch (type.numericSize()) {
    case 1: {
      const std::uint8_t b = *memory.bytes(field);
      // Widening through the signed type repeats the sign bit: a stored 0xFE becomes 0xFFFFFFFE,
      // which is -2, while the unsigned type gives 254.
      return isSigned ? static_cast<TermWord>(static_cast<std::int32_t>(static_cast<std::int8_t>(b))) : b;
    }
    case 2: {
      const std::uint16_t h = memory.half(field);
      return isSigned ? static_cast<TermWord>(static_cast<std::int32_t>(static_cast<std::int16_t>(h))) : h;
    }
    case 4:
      return memory.word(field);
    default:
      internalError(isSigned ? "getAlignedFunctorArgument: unsupported integer size"
                             : "getAlignedFunctorArgument: unsupported unsigned size");
    }
  }
  case TypeKind::floatType:
    // In a structure without type parameters the 8 bytes lie in the field, so its address serves
    // as the term word. In a generic one the field holds a word that is already a pointer to the
    // value.
    if (type.numericSize() == 8 && !structureIsGeneric) return field;
    return memory.word(field);
  case TypeKind::signed64IntegralType:
  case TypeKind::unsigned64IntegralType:
    return structureIsGeneric ? memory.word(field) : field;
  case TypeKind::inlineType:
    return field;
  default:
    return memory.word(field);
  }
}

void setAlignedField(TermMemory memory, TermAllocator& allocator, TermAddress fieldType, TermAddress field,
                     TermWord value) {
  const TypeView type(memory, fieldType);
  switch (type.kind()) {
  case TypeKind::characterType: {
    const std::uint16_t unit = static_cast<std::uint16_t>(value);
    std::memcpy(memory.writableBytes(field), &unit, 2);
    return;
  }
  case TypeKind::signedIntegralType:
  case TypeKind::unsignedIntegralType: {
    const std::uint32_t size = type.numericSize();
    // The size must be checked before the copy, since `value` has only 4 bytes to read from.
    if (size != 1 && size != 2 && size != 4)
      internalError(type.kind() == TypeKind::signedIntegralType
                        ? "setAlignedArgument: unsupported integer size"
                        : "setAlignedArgument: unsupported unsigned size");
    std::memcpy(memory.writableBytes(field), &value, size); // little-endian: the low bytes
    return;
  }
  case TypeKind::inlineType: {
    const TermAddress elementType = inlineArrayElementType(memory, allocator, fieldType);
    const TypeKind elementKind = TypeView(memory, elementType).kind();
    const std::uint32_t count = type.descriptorWord(descriptor::arrayElementCount);
    // Text is copied up to its terminator and checked for length, while other arrays are copied at
    // full size, so `value` must then point to at least count elements.
    if (elementKind == TypeKind::stringType || elementKind == TypeKind::string8Type) {
      copyStringToInline(memory, field, value, count, elementKind == TypeKind::stringType ? 2 : 1);
    } else {
      std::memmove(memory.writableBytes(field), memory.bytes(value),
                   count * inlineArrayElementSize(memory, allocator, fieldType));
    }
    return;
  }
  default:
    memory.setWord(field, value);
  }
}

std::uint32_t blockPointerMask(TermMemory memory, TermAllocator& allocator, TermAddress library,
                               TermAddress record) {
  const TypeView type(memory, library);
  const std::uint32_t stored = functorMask(memory, record);
  const std::uint32_t arity = functorArity(memory, record);
  // Without type parameters the argument types are fixed, so the stored mask holds as it is. With
  // arity 0 there is nothing to compute.
  if (type.typeParameterCount() == 0 || arity == 0) return stored;
  const bool aligned = type.kind() == TypeKind::alignedFunctorlessType;
  const std::uint32_t firstReference =
      aligned ? functorRecord::alignedFirstArgument : functorRecord::firstArgument;
  const TermAddress offsets = aligned ? memory.word(record, functorRecord::alignedOffsets) : 0;
  std::uint32_t mask = 0;
  for (std::uint32_t i = 0; i < arity; ++i) {
    const TermAddress argumentType =
        functorArgumentType(memory, allocator, library, record, firstReference, i);
    // Words that are not pointers leave their bit clear, so a block with no pointers ends with
    // mask 0.
    if (!isPointerWord(memory, argumentType)) continue;
    // The bit is the number of the word in the block. A compound's arguments come after the
    // functor word, so for (integer, string) only the string counts, as word 2, and the mask is 4.
    // An aligned field at offset 12 is word 3.
    std::uint32_t bit = i;
    if (type.kind() == TypeKind::compoundType)
      bit = i + 1;
    else if (aligned)
      bit = memory.half(offsets + 2 * i) / 4u;
    // One pointer beyond word 6 gives up the computed mask as a whole; a partial mask would hide
    // that pointer from the collector.
    if (bit >= 7) return stored;
    mask |= 1u << bit;
  }
  return mask;
}

// The 64-bit mantissa is rounded once, to nearest even, at the last bit the double keeps (53
// bits, fewer in the subnormal range). Converting it to a double first and scaling afterwards
// would round twice. Encodings that the x87 refuses (an integer bit that contradicts the
// exponent) give a NaN.
double extendedToDouble(const std::uint8_t* tenBytes) {
  std::uint64_t mantissa;
  // Reads the low 8 bytes as the mantissa, which relies on a little-endian host.
  std::memcpy(&mantissa, tenBytes, 8);
  const std::uint16_t signAndExponent = static_cast<std::uint16_t>(tenBytes[8] | tenBytes[9] << 8);
  const bool negative = signAndExponent & 0x8000;
  const int exponent = signAndExponent & 0x7FFF;
  const bool integerBit = (mantissa >> 63) != 0;
  auto sign = [&](double magnitude) { return negative ? -magnitude : magnitude; };
  if (exponent == 0x7FFF) {
    // Infinity has just the integer bit set in its mantissa; any other mantissa under the top
    // exponent is a NaN.
    if (integerBit && (mantissa << 1) == 0) return sign(HUGE_VAL);
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (exponent != 0 && !integerBit) return std::numeric_limits<double>::quiet_NaN(); // unnormal
  // Zero must leave here because the search for the highest set bit below needs one to exist.
  if (mantissa == 0) return sign(0.0);
  // value = mantissa * 2^scale; denormals (exponent 0) share the scale of exponent 1.
  const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
  const int topBit = 63 - std::countl_zero(mantissa);
  // The power of two of the leading bit. For 1.0 the mantissa is 2^63 and the scale -63, so this
  // is 0.
  const int binaryExponent = topBit + scale;
  if (binaryExponent > 1023) return sign(HUGE_VAL);
  // A double keeps 52 bits below its leading bit but none below 2^-1074, so small values keep
  // fewer. For 1.0 the lowest bit kept is -52, and the 11 mantissa bits below it are dropped.
  const int lowestKept = std::max(binaryExponent - 52, -1074);
  const int dropped = lowestKept - scale;
  if (dropped <= 0) return sign(std::ldexp(static_cast<double>(mantissa), scale)); // exact
  if (dropped > 64) return sign(0.0); // below half the smallest subnormal
  // Shifting a 64-bit value by 64 is undefined in C++, so that case is written out here and in the
  // next line: nothing is kept and the whole mantissa is the rest.
  std::uint64_t kept = dropped == 64 ? 0 : mantissa >> dropped;
  const std::uint64_t rest = dropped == 64 ? mantissa : mantissa & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  // With 11 bits dropped, half is 1024: a rest of 1025 rounds up, 1023 rounds down, and exactly
  // 1024 rounds up only when the kept value is odd.
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  // kept has at most 54 bits and is exact as a double; the scaling is exact or overflows.
  return sign(std::ldexp(static_cast<double>(kept), lowestKept));
}

void stringOverrunCheck(TermMemory memory, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize) {
  const std::uint32_t length = textUnits(memory, text, characterSize);
  // The length excludes the terminator, so equality is already too long: with a maximum of 8, a
  // text of 7 characters fits and one of 8 raises the error with 9 and 8.
  if (length >= maximum)
    raiseCoreError(ErrorCode::inlineTermOverrun, {decimalText(length + 1), decimalText(maximum)});
}

void copyStringToInline(TermMemory memory, TermAddress field, TermAddress text, std::uint32_t maximum,
                        std::uint32_t characterSize) {
  // Must come first: it ensures that the text with its terminator fits the field, so the
  // subtraction that sizes the zero fill can't wrap around.
  stringOverrunCheck(memory, text, maximum, characterSize);
  const std::uint32_t size = characterSize == 2 ? 2 : 1;
  // Includes the terminator: "ab" as UTF-16 uses 6 bytes, and in a field of 5 characters the
  // remaining 4 are cleared.
  const std::uint32_t used = (textUnits(memory, text, characterSize) + 1) * size;
  std::memmove(memory.writableBytes(field), memory.bytes(text), used);
  std::memset(memory.writableBytes(field + used), 0, maximum * size - used);
}

} // namespace cvx::runtime
