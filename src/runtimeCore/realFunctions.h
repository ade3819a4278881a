// The language's mathematical functions on 8-byte reals with the run time's argument checks:
// a NaN argument raises error 313, an infinite argument or result error 315, a logarithm or
// square root of a non-positive number error 305.
#pragma once

namespace cvx::runtime {

double naturalLog(double x);
double decimalLog(double x);
double squareRoot(double x); // +0 gives 0, -0 raises 305
double exponential(double x);
double roundReal(double x);    // floor(x + 0.5)
double truncateReal(double x); // toward zero
double sine(double x);
double cosine(double x);
double tangent(double x);
double arcTangent(double x);
// pow; a result that is not finite raises 315.
double powerReal(double base, double exponent);
float powerReal32(float base, float exponent);

} // namespace cvx::runtime
