// An index of the include directories by the names of their subdirectories, so that an include
// name that begins with a directory ("lib\x.cvh") is looked for only in the include directories
// that have such a subdirectory. Built once per run; lookups never touch the file system.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cvx::compiler::fileRoutinesSupport {

class dirTree {
public:
  // Indexes the immediate subdirectories of scanned under reported, the directory that lookups
  // give back. The first reported directory with a subdirectory name keeps the entry; later ones
  // go into a nested tree that indexes the next level. A directory that cannot be listed adds
  // nothing below it.
  void insert(std::u16string_view reported, std::u16string_view scanned);
  // The candidate reported directories for a name relative to the include directories: those
  // below which its leading directory exists, or all of them (most recently inserted first) when
  // the name has no leading directory that any of them has.
  std::vector<std::u16string> _get_nd(std::u16string_view relativeName) const;

  static std::u16string classInfo() { return u"compiler/fileRoutinesSupport/dirTree"; }

private:
  struct singledirectory {
    std::u16string directory;
  };
  struct choicetree {
    std::unique_ptr<dirTree> below;
    std::u16string directory;
  };
  using dirchoice = std::variant<singledirectory, choicetree>;

  void collect(std::u16string_view relativeName, std::vector<std::u16string>& out) const;

  std::map<std::u16string, dirchoice> t;           // lower-case subdirectory name -> choice
  std::vector<std::u16string> originaldirectories; // most recently inserted first
};

} // namespace cvx::compiler::fileRoutinesSupport
