// Numeric conversions: numeric descriptors read into the portable core's NumericDomain.
#include "numericExports.h"

#include "cvxrun/core/numberText.h"
#include "cvxrun/core/numericConversion.h"
#include "cvxrun/core/typeDescriptorLayout.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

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

NumericDomain domainOf(const rNumericTypeDescriptor* descriptorPointer) {
  const TermMemory memory = processMemory();
  const TermAddress d = addressOf(descriptorPointer);
  NumericDomain domain;
  domain.kind = static_cast<TypeKind>(memory.word(d, descriptor::kind));
  domain.size = memory.word(d, descriptor::numericSize);
  const TermAddress scope = memory.word(d, descriptor::scope);
  domain.name = utf8(qualifiedTypeName(scope ? memory.text(memory.word(scope, descriptor::name)) : u"",
                                       memory.text(memory.word(d, descriptor::name))));
  switch (domain.kind) {
  case TypeKind::signedIntegralType:
    domain.signedMin = static_cast<std::int32_t>(memory.word(d, descriptor::lowerBound));
    domain.signedMax = static_cast<std::int32_t>(memory.word(d, descriptor::upperBound));
    break;
  case TypeKind::unsignedIntegralType:
    domain.unsignedMin = memory.word(d, descriptor::lowerBound);
    domain.unsignedMax = memory.word(d, descriptor::upperBound);
    break;
  case TypeKind::floatType:
    std::memcpy(&domain.realMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.realMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  case TypeKind::signed64IntegralType:
    std::memcpy(&domain.signedMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.signedMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  case TypeKind::unsigned64IntegralType:
    std::memcpy(&domain.unsignedMin, memory.bytes(d + 4 * descriptor::realLowerBound), 8);
    std::memcpy(&domain.unsignedMax, memory.bytes(d + 4 * descriptor::realUpperBound), 8);
    break;
  default:
    break;
  }
  return domain;
}

NumericValue convert(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                     const NumericValue& value) {
  return convertNumeric(domainOf(from), value, domainOf(to));
}

std::int32_t asSigned(const NumericValue& v) {
  return static_cast<std::int32_t>(std::get<std::int64_t>(v));
}
std::uint32_t asUnsigned(const NumericValue& v) {
  return static_cast<std::uint32_t>(std::get<std::uint64_t>(v));
}

} // namespace

double CVX_STDCALL ConvertRR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             double value) {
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
  callCore([&] { cvx::runtime::checkRealRange(domainOf(domain), value); });
}
void CVX_STDCALL checkIntegralRange(const rNumericTypeDescriptor* domain, std::uint32_t word) {
  callCore([&] { cvx::runtime::checkIntegralRange(domainOf(domain), word); });
}
void CVX_STDCALL ErrorRangeSigned(const rNumericTypeDescriptor* domain, std::int32_t value) {
  callCore([&] { raiseRangeError(domainOf(domain), decimalText(value)); });
}
void CVX_STDCALL ErrorRangeUnsigned(const rNumericTypeDescriptor* domain, std::uint32_t value) {
  callCore([&] { raiseRangeError(domainOf(domain), decimalText(value)); });
}

} // namespace cvx::runtime::api
