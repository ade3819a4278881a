// The run's record of names declared outside the built-in scope (see declaredNames.h): a hash set
// of symbols, asked only whether it holds one, so that nothing reaches an output through the
// symbols' addresses.
#include "cvxc/eTree/Scope/declaredNames.h"

#include "cvxc/eTree/eRegion.h"

#include <cstdint>
#include <unordered_set>

namespace cvx::compiler::eTree::declaredNames {

namespace {

struct record {
  std::unordered_set<eSymbol> names;
  std::uint64_t runReleases = 0;
  unsigned builtInBuilding = 0;
};

// The record of the run now: one made before the run region's last release is forgotten.
record& current() {
  static record kept;
  const std::uint64_t releases = runRegion().releaseCount();
  if (kept.runReleases != releases) {
    kept.names.clear();
    kept.runReleases = releases;
  }
  return kept;
}

} // namespace

void noteDeclared(eSymbol name) {
  record& r = current();
  if (r.builtInBuilding == 0) r.names.insert(name);
}

bool declaredOutsideBuiltIn(eSymbol name) {
  return current().names.contains(name);
}

void builtInScopeBegins() {
  ++current().builtInBuilding;
}

void builtInScopeEnds() {
  --current().builtInBuilding;
}

} // namespace cvx::compiler::eTree::declaredNames
