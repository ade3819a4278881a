// Conversion of values between the numeric domains of a program: the source is read by its size
// and signedness, checked against the destination's width and bounds, and converted; a value
// that does not fit raises error 302 with the value, the bounds and the domain's name. Reals
// convert to integers as floor(x + 0.5). The i386 run time builds NumericDomain from a numeric
// type descriptor.
#pragma once

#include "typeNames.h"

#include <cstdint>
#include <string>
#include <variant>

namespace cvx::runtime {

struct NumericDomain {
  TypeKind kind = TypeKind::signedIntegralType;   // signedIntegralType, unsignedIntegralType, floatType,
                                                  // signed64/unsigned64IntegralType
  std::uint32_t size = 4;                         // 1, 2, 4 or 8 bytes (4 or 8 for reals)
  std::int64_t signedMin = 0, signedMax = 0;      // signed kinds
  std::uint64_t unsignedMin = 0, unsignedMax = 0; // unsigned kinds
  double realMin = 0, realMax = 0;                // floatType
  std::string name;                               // the qualified name, for messages

  bool isReal() const { return kind == TypeKind::floatType; }
  bool isSigned() const {
    return kind == TypeKind::signedIntegralType || kind == TypeKind::signed64IntegralType;
  }
};

// A value of a numeric domain: signed kinds carry int64, unsigned kinds uint64, reals double.
using NumericValue = std::variant<std::int64_t, std::uint64_t, double>;

// The value of a term word of a 1-, 2- or 4-byte integral domain, sign- or zero-extended from
// the domain's size; a 4-byte real's bits as a double.
NumericValue readNumericWord(const NumericDomain& domain, std::uint32_t word);
// The term word (or the low bytes) that holds `value` in a domain of 4 bytes or less.
std::uint32_t numericWord(const NumericDomain& domain, const NumericValue& value);

// Converts a value of `from` into `to`, raising 302 when it does not fit.
NumericValue convertNumeric(const NumericDomain& from, const NumericValue& value, const NumericDomain& to);

// Range checks of values computed elsewhere; a NaN is never within a real domain.
void checkRealRange(const NumericDomain& domain, double value);
// Kind 7 checks as signed, kind 8 as unsigned, any other kind raises 339.
void checkIntegralRange(const NumericDomain& domain, std::uint32_t word);
[[noreturn]] void raiseRangeError(const NumericDomain& domain, const std::string& valueText);

} // namespace cvx::runtime
