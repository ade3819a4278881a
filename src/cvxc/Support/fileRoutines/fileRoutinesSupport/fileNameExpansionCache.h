// For the source file being compiled: to which full name each include name was resolved. Names
// are compared without regard to letter case. The file routines renew it for every source file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::fileRoutinesSupport {

class fileNameExpansionCache {
public:
  // Replaces an entry of the same name.
  void add(std::u16string_view includeName, std::u16string fullName);
  std::optional<std::u16string> _tryGet(std::u16string_view includeName) const;

  static std::u16string classInfo() { return u"compiler/fileRoutinesSupport/fileNameExpansionCache"; }

private:
  std::map<std::u16string, std::u16string> tree; // lower-case include name -> full name
};

} // namespace cvx::compiler::fileRoutinesSupport
