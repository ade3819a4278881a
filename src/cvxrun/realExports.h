// The exported mathematical functions on reals and the floating-point control words.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

double CVX_STDCALL ln(double x);
double CVX_STDCALL log(double x);
double CVX_STDCALL exp(double x);
double CVX_STDCALL sqrt(double x);
double CVX_STDCALL round(double x);
double CVX_STDCALL trunc(double x);
double CVX_STDCALL sin(double x);
double CVX_STDCALL cos(double x);
double CVX_STDCALL tan(double x);
double CVX_STDCALL arctan(double x);
double CVX_STDCALL abs_rr(double x);
float CVX_STDCALL Power32(float base, float exponent);
// The processor's x87 control word, read without change.
std::uint16_t CVX_STDCALL GetFPUcontrol87();
// The C library's abstract control word: rounding mode and enabled exceptions as its flags.
std::uint32_t CVX_STDCALL GetFPUcontrol();

} // namespace cvx::runtime::api
