// Exact rounding of reals to whole numbers. Adding 0.5 and then cutting rounds twice (0.5 plus
// 0.49999999999999994 is 1 in double arithmetic, and 2^52 + 1.5 is 2^52 + 2), so these take the
// whole part first and compare the fraction, which is exact whatever the FPU precision.
#pragma once

#include <cmath>

namespace cvx::runtime {

// floor(x + 0.5) computed exactly: halves go up. A NaN or an infinity is returned as it is.
inline double roundHalfUp(double x) {
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}

// The nearest whole number, halves away from zero. A NaN or an infinity is returned as it is.
inline double roundHalfAwayFromZero(double x) {
  const double whole = std::trunc(x);
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return whole;
}

} // namespace cvx::runtime
