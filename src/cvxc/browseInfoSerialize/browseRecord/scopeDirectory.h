// The debug directory on the host: resolved once, so that the thousands of scope files of a
// large unit are found by joining their names to it, not by a letter-case look-up of the
// directory's entries for each file (the directory changes with every file written, so every
// such look-up would read it again).
#pragma once

#include <optional>
#include <string>

namespace cvx::compiler::browseInfoSerialize {

class scopeDirectory {
public:
  // `directory` in the compiler's form; empty for the current directory.
  explicit scopeDirectory(const std::u16string& directory);

  // The host path of a file in the directory (a name in the compiler's form, with or without
  // the directory); none when it cannot live on this host.
  std::optional<std::string> hostPathOf(const std::u16string& fileName) const;

private:
  std::optional<std::string> hostDirectory_;
};

} // namespace cvx::compiler::browseInfoSerialize
