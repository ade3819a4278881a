// For the source file being compiled: which files were already taken, by their identity, and
// under which full name. Two names reach one entry exactly when they reach the same file (same
// device and inode; by lower-case full name where the file system tells no identity), so two
// different files that merely share name, times and size are never taken as one.
#pragma once

#include "platform/fileIdentity.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cvx::compiler::fileRoutinesSupport {

class sameFileCache {
public:
  using key = std::variant<platform::fileIdentity, std::u16string>;
  // The key of an existing file's full name: its identity, else its lower-case full name.
  static key _mkKey(std::u16string_view fullName);

  void add(std::u16string fullName);
  // The full name recorded for the file that fullName reaches, if any (it may be another name).
  std::optional<std::u16string> _tryGetSame(std::u16string_view fullName) const;

  static std::u16string classInfo() { return u"compiler/fileRoutinesSupport/sameFileCache"; }

private:
  std::map<key, std::u16string> tree;
};

} // namespace cvx::compiler::fileRoutinesSupport
