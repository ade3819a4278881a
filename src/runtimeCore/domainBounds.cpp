// Bounds checks of numeric domains (descriptor words in typeDescriptorLayout.h).
#include "domainBounds.h"

#include "coreError.h"
#include "numberText.h"
#include "termBinaryForm.h"
#include "typeDescriptorLayout.h"

#include <cstring>

namespace cvx::runtime {
namespace {

std::uint64_t descriptorPair(const TypeView& type, std::uint32_t index) {
  return std::uint64_t{type.descriptorWord(index)} | std::uint64_t{type.descriptorWord(index + 1)} << 32;
}

double descriptorReal(const TypeView& type, std::uint32_t index) {
  const std::uint64_t bits = descriptorPair(type, index);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

[[noreturn]] void outOfRange(TermMemory memory, TermAddress library, std::string value, std::string lo,
                             std::string hi) {
  raiseCoreError(ErrorCode::valueOutOfRange,
                 {std::move(value), std::move(lo), std::move(hi), domainNameText(memory, library)});
}

} // namespace

void checkIntegralBounds(TermMemory memory, TermAddress library, TermWord word) {
  const TypeView type(memory, library);
  const std::uint32_t size = type.numericSize();
  if (type.kind() == TypeKind::signedIntegralType) {
    const std::int32_t value = size == 1   ? static_cast<std::int8_t>(word)
                               : size == 2 ? static_cast<std::int16_t>(word)
                                           : static_cast<std::int32_t>(word);
    const auto lo = static_cast<std::int32_t>(type.descriptorWord(descriptor::lowerBound));
    const auto hi = static_cast<std::int32_t>(type.descriptorWord(descriptor::upperBound));
    if (value < lo || value > hi)
      outOfRange(memory, library, decimalText(value), decimalText(lo), decimalText(hi));
    return;
  }
  const std::uint32_t value = size == 1 ? (word & 0xFF) : size == 2 ? (word & 0xFFFF) : word;
  const std::uint32_t lo = type.descriptorWord(descriptor::lowerBound);
  const std::uint32_t hi = type.descriptorWord(descriptor::upperBound);
  if (value < lo || value > hi)
    outOfRange(memory, library, decimalText(value), decimalText(lo), decimalText(hi));
}

void checkRealBounds(TermMemory memory, TermAddress library, double value) {
  const TypeView type(memory, library);
  const double lo = descriptorReal(type, descriptor::realLowerBound);
  const double hi = descriptorReal(type, descriptor::realUpperBound);
  if (!(value >= lo && value <= hi)) outOfRange(memory, library, gText(value), gText(lo), gText(hi));
}

void checkInteger64Bounds(TermMemory memory, TermAddress library, std::uint64_t bits) {
  const TypeView type(memory, library);
  const std::uint64_t lo = descriptorPair(type, descriptor::lowerBound);
  const std::uint64_t hi = descriptorPair(type, descriptor::lowerBound + 2);
  if (type.kind() == TypeKind::signed64IntegralType) {
    const auto value = static_cast<std::int64_t>(bits);
    if (value < static_cast<std::int64_t>(lo) || value > static_cast<std::int64_t>(hi))
      outOfRange(memory, library, decimalText(value), decimalText(static_cast<std::int64_t>(lo)),
                 decimalText(static_cast<std::int64_t>(hi)));
    return;
  }
  if (bits < lo || bits > hi)
    outOfRange(memory, library, decimalText(bits), decimalText(lo), decimalText(hi));
}

} // namespace cvx::runtime
