// Mathematical functions over the portable core's checked forms; the control words from the x87.
#include "realExports.h"

#include "runtimeCore/realFunctions.h"
#include "runtimeErrors.h"

#include <cmath>

namespace cvx::runtime::api {

double CVX_STDCALL ln(double x) {
  return callCore([&] { return naturalLog(x); });
}
double CVX_STDCALL log(double x) {
  return callCore([&] { return decimalLog(x); });
}
double CVX_STDCALL exp(double x) {
  return callCore([&] { return exponential(x); });
}
double CVX_STDCALL sqrt(double x) {
  return callCore([&] { return squareRoot(x); });
}
double CVX_STDCALL round(double x) {
  return callCore([&] { return roundReal(x); });
}
double CVX_STDCALL trunc(double x) {
  return callCore([&] { return truncateReal(x); });
}
double CVX_STDCALL sin(double x) {
  return callCore([&] { return sine(x); });
}
double CVX_STDCALL cos(double x) {
  return callCore([&] { return cosine(x); });
}
double CVX_STDCALL tan(double x) {
  return callCore([&] { return tangent(x); });
}
double CVX_STDCALL arctan(double x) {
  return callCore([&] { return arcTangent(x); });
}
double CVX_STDCALL abs_rr(double x) {
  return std::fabs(x);
}
float CVX_STDCALL Power32(float base, float exponent) {
  return callCore([&] { return powerReal32(base, exponent); });
}

std::uint16_t CVX_STDCALL GetFPUcontrol87() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

std::uint32_t CVX_STDCALL GetFPUcontrol() {
  // The x87 word in the C library's abstract form: exception masks in the low bits, the
  // precision control at 0x30000 and the rounding control at 0x300, as the platform's _control87
  // reports them.
  const std::uint16_t x87 = GetFPUcontrol87();
  std::uint32_t word = 0;
  const std::uint32_t maskBits[][2] = {{0x01, 0x10}, {0x02, 0x80000}, {0x04, 0x08},
                                       {0x08, 0x04}, {0x10, 0x02},    {0x20, 0x01}};
  for (const auto& bit : maskBits)
    if (x87 & bit[0]) word |= bit[1];
  const std::uint32_t rounding[] = {0x000, 0x100, 0x200, 0x300};
  word |= rounding[(x87 >> 10) & 3];
  const std::uint32_t precision[] = {0x20000, 0x30000, 0x10000, 0x00000};
  word |= precision[(x87 >> 8) & 3];
  return word;
}

} // namespace cvx::runtime::api
