// Numeric conversions: numeric descriptors read into the portable core's NumericDomain.
#include "numericExports.h"

#include "runtimeCore/numberText.h"
#include "runtimeCore/numericConversion.h"
#include "runtimeCore/typeDescriptorLayout.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

// Encodes each 16-bit unit by itself in one, two or three bytes. For example 0xE9 gives 0xC3 0xA9,
// and 0x20AC gives 0xE2 0x82 0xAC. The shifts bind tighter than `|` and `&`, so the expressions
// need no further parentheses.
std::string utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Builds a fresh domain from the descriptor on each call. The kind decides which bound fields are
// filled and how wide they are read; the conversions below depend on these bounds and on the size.
NumericDomain domainOf(const rNumericTypeDescriptor* descriptorPointer) {
  const TermMemory memory = processMemory();
  const TermAddress d = addressOf(descriptorPointer);
  NumericDomain domain;
  domain.kind = static_cast<TypeKind>(memory.word(d, descriptor::kind));
  domain.size = memory.word(d, descriptor::numericSize);
  const TermAddress scope = memory.word(d, descriptor::scope);
  // A zero scope word means that there is no enclosing scope, so the qualifier is passed as empty
  // text instead of reading a name through a null address.
  domain.name = utf8(qualifiedTypeName(scope ? memory.text(memory.word(scope, descriptor::name)) : u"",
                                       memory.text(memory.word(d, descriptor::name))));
  switch (domain.kind) {
  case TypeKind::signedIntegralType:
    // The cast to a signed 32-bit type makes the widening extend the sign: the word 0xFFFFFFFF
    // becomes -1, not 4294967295.
    domain.signedMin = static_cast<std::int32_t>(memory.word(d, descriptor::lowerBound));
    domain.signedMax = static_cast<std::int32_t>(memory.word(d, descriptor::upperBound));
    break;
  case TypeKind::unsignedIntegralType:
    // Here the words widen with zeros, so 0xFFFFFFFF stays 4294967295.
    domain.unsignedMin = memory.word(d, descriptor::lowerBound);
    domain.unsignedMax = memory.word(d, descriptor::upperBound);
    break;
  case TypeKind::floatType:
    // The descriptor constants count words, hence the factor 4 to get a byte address. Copying the
    // eight bytes avoids any demand on their alignment.
    std::memcpy(&domain.realMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.realMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  // The 64-bit integral kinds keep their bounds in the same descriptor words as the real kinds;
  // only the type of the destination fields differs.
  case TypeKind::signed64IntegralType:
    std::memcpy(&domain.signedMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.signedMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  case TypeKind::unsigned64IntegralType:
    std::memcpy(&domain.unsignedMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.unsignedMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  // Other kinds are no error here. Their bounds stay as NumericDomain initialises them, and
  // callers test isNumeric where it matters.
  default:
    break;
  }
  return domain;
}

[[noreturn]] void raiseUnsupported(TypeKind kind) {
  raiseCoreError(ErrorCode::unsupportedTypeDescriptor, {typeKindName(static_cast<std::uint32_t>(kind))});
}

// Both descriptors are read anew. `value` must hold the alternative that belongs to the source
// domain, and the result holds the one that belongs to the destination.
NumericValue convert(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                     const NumericValue& value) {
  return convertNumeric(domainOf(from), value, domainOf(to));
}

bool isNumeric(TypeKind kind) {
  return kind == TypeKind::signedIntegralType || kind == TypeKind::unsignedIntegralType ||
         kind == TypeKind::floatType || kind == TypeKind::signed64IntegralType ||
         kind == TypeKind::unsigned64IntegralType;
}

// `value` must already be converted to `to`, because std::get throws when the variant holds
// another alternative. `result` needs room for eight bytes when the size is 8, and otherwise for
// four.
void store(const NumericDomain& to, const NumericValue& value, void* result) {
  if (to.isReal()) {
    const double x = std::get<double>(value);
    if (to.size == 4) {
      // Narrowing happens only at this point; until then a 4-byte real is carried as a double.
      const float single = static_cast<float>(x);
      std::memcpy(result, &single, 4);
    } else {
      std::memcpy(result, &x, 8);
    }
  } else if (to.size == 8) {
    // Signed and unsigned values sit in different alternatives, but their 64-bit patterns are
    // stored alike: -1 is written as eight 0xFF bytes.
    const std::uint64_t bits = to.isSigned() ? static_cast<std::uint64_t>(std::get<std::int64_t>(value))
                                             : std::get<std::uint64_t>(value);
    std::memcpy(result, &bits, 8);
  } else {
    // Every remaining integral domain is written as a full 32-bit word, even if its size is
    // smaller than 4.
    const std::uint32_t word = numericWord(to, value);
    std::memcpy(result, &word, 4);
  }
}

void universalConvert(const rNumericTypeDescriptor* fromDescriptor,
                      const rNumericTypeDescriptor* toDescriptor, const NumericValue& value, void* result) {
  const NumericDomain from = domainOf(fromDescriptor);
  const NumericDomain to = domainOf(toDescriptor);
  // The destination is tested first, so an unsupported destination returns quietly with `result`
  // untouched even when the source is unsupported too. Only a numeric destination with a
  // non-numeric source raises an error.
  if (!isNumeric(to.kind)) return;
  if (!isNumeric(from.kind)) raiseUnsupported(from.kind);
  store(to, convertNumeric(from, value, to), result);
}

// The variant holds signed values in 64 bits. The destination must be a signed domain, or std::get
// throws, and a 32-bit one for the narrowing to keep the value.
std::int32_t asSigned(const NumericValue& v) {
  return static_cast<std::int32_t>(std::get<std::int64_t>(v));
}
// The counterpart for unsigned destinations, with the same conditions.
std::uint32_t asUnsigned(const NumericValue& v) {
  return static_cast<std::uint32_t>(std::get<std::uint64_t>(v));
}

} // namespace

double CVX_STDCALL ConvertRR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             double value) {
  // Descriptor reading, conversion and extraction all happen inside the lambda, so that an error
  // in any of them arises within callCore.
  return callCore([&] { return std::get<double>(convert(from, to, value)); });
}
std::int32_t CVX_STDCALL ConvertRI(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   double value) {
  return callCore([&] { return asSigned(convert(from, to, value)); });
}
std::uint32_t CVX_STDCALL ConvertRU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    double value) {
  return callCore([&] { return asUnsigned(convert(from, to, value)); });
}
double CVX_STDCALL ConvertIR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             std::uint32_t word) {
  // The word is decoded by the source descriptor, not by the letter in the function's name. The
  // forms for signed and unsigned sources therefore have identical bodies.
  return callCore([&] { return std::get<double>(convert(from, to, readNumericWord(domainOf(from), word))); });
}
std::int32_t CVX_STDCALL ConvertII(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   std::uint32_t word) {
  return callCore([&] { return asSigned(convert(from, to, readNumericWord(domainOf(from), word))); });
}
std::uint32_t CVX_STDCALL ConvertIU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint32_t word) {
  return callCore([&] { return asUnsigned(convert(from, to, readNumericWord(domainOf(from), word))); });
}
double CVX_STDCALL ConvertUR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             std::uint32_t word) {
  return callCore([&] { return std::get<double>(convert(from, to, readNumericWord(domainOf(from), word))); });
}
std::int32_t CVX_STDCALL ConvertUI(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   std::uint32_t word) {
  return callCore([&] { return asSigned(convert(from, to, readNumericWord(domainOf(from), word))); });
}
std::uint32_t CVX_STDCALL ConvertUU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint32_t word) {
  return callCore([&] { return asUnsigned(convert(from, to, readNumericWord(domainOf(from), word))); });
}
void CVX_STDCALL checkRealRange(const rNumericTypeDescriptor* domain, double value) {
  // The qualified name selects the core's check, not this export of the same name.
  callCore([&] { cvx::runtime::checkRealRange(domainOf(domain), value); });
}
void CVX_STDCALL checkIntegralRange(const rNumericTypeDescriptor* domain, std::uint32_t word) {
  callCore([&] { cvx::runtime::checkIntegralRange(domainOf(domain), word); });
}
void CVX_STDCALL ErrorRangeSigned(const rNumericTypeDescriptor* domain, std::int32_t value) {
  // No comparison is made here: the error is raised for whatever value comes in, so the caller
  // must have found it out of range already.
  callCore([&] { raiseRangeError(domainOf(domain), decimalText(value)); });
}
void CVX_STDCALL ErrorRangeUnsigned(const rNumericTypeDescriptor* domain, std::uint32_t value) {
  // The parameter type decides the text: the bits 0xFFFFFFFF are reported as 4294967295 here and
  // as -1 by the signed form.
  callCore([&] { raiseRangeError(domainOf(domain), decimalText(value)); });
}

void CVX_STDCALL UniversalNumericConvert4_ravave(const rNumericTypeDescriptor* from,
                                                 const rNumericTypeDescriptor* to, std::uint32_t value,
                                                 void* result) {
  // The value is decoded as an argument, before universalConvert looks at either kind.
  callCore([&] { universalConvert(from, to, readNumericWord(domainOf(from), value), result); });
}

// The value the 8-byte form reads from its argument.
NumericValue wideNumericValue(const NumericDomain& source, std::uint64_t value) {
  // All eight bytes are taken as a double whatever the domain's size says, so a real source must
  // be an 8-byte one here.
  if (source.isReal()) {
    double x;
    std::memcpy(&x, &value, 8);
    return x;
  }
  // The bits stay the same and only their reading differs: all ones is -1 for a signed source and
  // 18446744073709551615 for an unsigned one.
  if (source.size == 8)
    return source.isSigned() ? NumericValue(static_cast<std::int64_t>(value)) : NumericValue(value);
  // Narrower integral sources use the low 32 bits; the upper half is ignored.
  return readNumericWord(source, static_cast<std::uint32_t>(value));
}

void CVX_STDCALL UniversalNumericConvert8_ravave(const rNumericTypeDescriptor* from,
                                                 const rNumericTypeDescriptor* to, std::uint64_t value,
                                                 void* result) {
  callCore([&] { universalConvert(from, to, wideNumericValue(domainOf(from), value), result); });
}

bool universalNumericConversionFits(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint64_t value, bool wide) {
  try {
    const NumericDomain source = domainOf(from);
    const NumericDomain target = domainOf(to);
    // Unlike universalConvert, which ignores an unsupported destination and raises an error for an
    // unsupported source, this answers false for both, before the value is decoded.
    if (!isNumeric(source.kind) || !isNumeric(target.kind)) return false;
    // The converted value is discarded; what counts is whether the conversion throws.
    convertNumeric(source,
                   wide ? wideNumericValue(source, value)
                        : readNumericWord(source, static_cast<std::uint32_t>(value)),
                   target);
    return true;
  } catch (const CoreError&) {
    return false;
  }
}

} // namespace cvx::runtime::api
