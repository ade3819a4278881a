// Mathematical functions with the run time's classification of their arguments.
#include "realFunctions.h"

#include "coreError.h"
#include "realRounding.h"

#include <cmath>
#include <numbers>

namespace cvx::runtime {
namespace {

// NaN raises 313, an infinity 315.
void requireFinite(double x) {
  if (std::isnan(x)) raiseCoreError(ErrorCode::nonFloatingPointData);
  if (std::isinf(x)) raiseCoreError(ErrorCode::floatingPointOverflow);
}

void requirePositive(double x) {
  // This comes first because a NaN compares false with x <= 0 and would otherwise pass as
  // positive; it also gives minus infinity error 315 instead of 305.
  requireFinite(x);
  if (x <= 0) raiseCoreError(ErrorCode::notPositive);
}

double finiteResult(double r) {
  if (!std::isfinite(r)) raiseCoreError(ErrorCode::floatingPointOverflow);
  return r;
}

// Arguments of 2^54 and more are reduced modulo 2 pi before the trigonometric functions.
double reduced(double x) {
  requireFinite(x);
  // fmod keeps the sign of x, so the reduced argument lies between -2 pi and 2 pi.
  if (std::fabs(x) >= 18014398509481984.0) return std::fmod(x, 2 * std::numbers::pi);
  return x;
}

} // namespace

double naturalLog(double x) {
  requirePositive(x);
  return std::log(x);
}

double decimalLog(double x) {
  requirePositive(x);
  return std::log10(x);
}

double squareRoot(double x) {
  requireFinite(x);
  // The two zeros compare equal, so the sign bit tells them apart; -0 goes on to the next line,
  // where x <= 0 holds for it.
  if (x == 0 && !std::signbit(x)) return 0;
  if (x <= 0) raiseCoreError(ErrorCode::notPositive);
  return std::sqrt(x);
}

double exponential(double x) {
  requireFinite(x);
  return finiteResult(std::exp(x));
}

double roundReal(double x) {
  requireFinite(x);
  return roundHalfUp(x);
}

double truncateReal(double x) {
  requireFinite(x);
  return std::trunc(x);
}

double sine(double x) {
  return std::sin(reduced(x));
}
double cosine(double x) {
  return std::cos(reduced(x));
}

double tangent(double x) {
  const double r = reduced(x);
  // The double nearest to pi / 2 is not exactly pi / 2, so std::tan would return a large finite
  // number for it and no error would arise without this test.
  if (r == std::numbers::pi / 2.0) raiseCoreError(ErrorCode::floatingPointOverflow);
  return std::tan(r);
}

double arcTangent(double x) {
  requireFinite(x);
  return std::atan(x);
}

double powerReal(double base, double exponent) {
  // Only the result is checked: a negative base with a fractional exponent gives NaN and so raises
  // 315, not 313.
  return finiteResult(std::pow(base, exponent));
}

float powerReal32(float base, float exponent) {
  // With float arguments pow works in float, so the limit is the float's: 1e30 squared raises 315
  // here, though a double could hold it.
  const float r = std::pow(base, exponent);
  if (!std::isfinite(r)) raiseCoreError(ErrorCode::floatingPointOverflow);
  return r;
}

} // namespace cvx::runtime
