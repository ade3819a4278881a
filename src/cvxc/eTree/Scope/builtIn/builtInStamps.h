// What a build of `_builtIn` takes from outside the program: the local clock for the compilation
// date and time, and the compiler's own build date, build time and version. Replaceable, so that
// tests and reproducible builds can fix them.
#pragma once

#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"

namespace cvx::compiler::eTree::builtIn {

struct builtInStamps {
  localClock clock;
  std::u16string buildDate; // "yyyy-MM-dd"
  std::u16string buildTime; // "HH:mm:ss"
  std::int32_t version;
};
builtInStamps& stamps();
// The system clock and this compiler's own stamps.
builtInStamps defaultStamps();

} // namespace cvx::compiler::eTree::builtIn
