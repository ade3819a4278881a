// The exported conversions between numeric domains and their range checks; the descriptors are
// the numeric type descriptors of the domains. A value that does not fit raises error 302.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

struct rNumericTypeDescriptor; // a type descriptor of kind 7, 8, 9, 20 or 21

double CVX_STDCALL ConvertRR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             double value);
std::int32_t CVX_STDCALL ConvertRI(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   double value);
std::uint32_t CVX_STDCALL ConvertRU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    double value);
double CVX_STDCALL ConvertIR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             std::uint32_t word);
std::int32_t CVX_STDCALL ConvertII(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   std::uint32_t word);
std::uint32_t CVX_STDCALL ConvertIU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint32_t word);
double CVX_STDCALL ConvertUR(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                             std::uint32_t word);
std::int32_t CVX_STDCALL ConvertUI(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                   std::uint32_t word);
std::uint32_t CVX_STDCALL ConvertUU(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint32_t word);
void CVX_STDCALL checkRealRange(const rNumericTypeDescriptor* domain, double value);
void CVX_STDCALL checkIntegralRange(const rNumericTypeDescriptor* domain, std::uint32_t word);
void CVX_STDCALL ErrorRangeSigned(const rNumericTypeDescriptor* domain, std::int32_t value);
void CVX_STDCALL ErrorRangeUnsigned(const rNumericTypeDescriptor* domain, std::uint32_t value);
// Converts between any two numeric kinds and stores the result in the destination's size (8 bytes
// for 64-bit kinds and 8-byte reals, a 4-byte real, or a 32-bit word); a destination of another
// kind is left untouched. The 4-byte form reads a real source as a 4-byte real, the 8-byte form
// takes 8-byte sources (64-bit integers and 8-byte reals).
void CVX_STDCALL UniversalNumericConvert4_ravave(const rNumericTypeDescriptor* from,
                                                 const rNumericTypeDescriptor* to, std::uint32_t value,
                                                 void* result);
void CVX_STDCALL UniversalNumericConvert8_ravave(const rNumericTypeDescriptor* from,
                                                 const rNumericTypeDescriptor* to, std::uint64_t value,
                                                 void* result);
// Whether the universal conversion of the value (as the 4-byte form, or the 8-byte form when
// `wide`) fits the destination; raises nothing. The failing forms of the conversions ask first.
bool universalNumericConversionFits(const rNumericTypeDescriptor* from, const rNumericTypeDescriptor* to,
                                    std::uint64_t value, bool wide);

} // namespace cvx::runtime::api
