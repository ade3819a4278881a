// The same-file cache: a sorted map from file identity (or lower-case full name) to the full name
// under which the file was first taken.
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/sameFileCache.h"

#include "platform/textCase.h"

namespace cvx::compiler::fileRoutinesSupport {

sameFileCache::key sameFileCache::_mkKey(std::u16string_view fullName) {
  if (const auto identity = platform::tryGetFileIdentity(fullName)) return *identity;
  return platform::toLowerCase(fullName);
}

void sameFileCache::add(std::u16string fullName) {
  auto k = _mkKey(fullName);
  tree.insert_or_assign(std::move(k), std::move(fullName));
}

std::optional<std::u16string> sameFileCache::_tryGetSame(std::u16string_view fullName) const {
  const auto found = tree.find(_mkKey(fullName));
  if (found == tree.end()) return std::nullopt;
  return found->second;
}

} // namespace cvx::compiler::fileRoutinesSupport
