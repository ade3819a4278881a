// The two engines' constants.
#include "cvxchain/core/engineTraits.h"

namespace cvx::chain {

// Supplies the constants, accepted versions and magic through which one engine implementation
// serves both kinds.
bool engineTraits::acceptsVersion(std::uint32_t version) const {
  if (kind == engineKind::wide) return version == 700 || version == 303 || version == 302;
  return version == 303 || version == 302;
}

const engineTraits& traitsFor(engineKind kind) {
  static const engineTraits wide{engineKind::wide, 320, 0, 2, 2, 700};
  static const engineTraits narrow{engineKind::narrow, 312, 8, 1, 4, 303};
  return kind == engineKind::wide ? wide : narrow;
}

std::string magicBytes(engineKind kind) {
  // The explicit length of 8 keeps the trailing zeros; built from the literal alone, the string
  // would end at the first one.
  if (kind == engineKind::narrow) return std::string("ravave\0\0", 8);
  std::string out;
  for (char c : std::string("ravave")) out += c, out += '\0';
  out += std::string("\0\0", 2);
  return out;
}

} // namespace cvx::chain
