// The include-name cache: a sorted map keyed by the lower-case include name.
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/fileNameExpansionCache.h"

#include "platform/textCase.h"

namespace cvx::compiler::fileRoutinesSupport {

void fileNameExpansionCache::add(std::u16string_view includeName, std::u16string fullName) {
  tree.insert_or_assign(platform::toLowerCase(includeName), std::move(fullName));
}

std::optional<std::u16string> fileNameExpansionCache::_tryGet(std::u16string_view includeName) const {
  const auto found = tree.find(platform::toLowerCase(includeName));
  if (found == tree.end()) return std::nullopt;
  return found->second;
}

} // namespace cvx::compiler::fileRoutinesSupport
