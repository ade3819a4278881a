// The two run-wide tables recycling rests on: which files each file includes (one entry per
// include directive that reached an existing file) and which declaration scopes each file
// declares. Keys are lower-case file names; entries are only ever added.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compiledFileList/recyclable.h"

#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::recycleStock {

struct fileCursor {
  std::u16string includedFullName; // as the include search returned it
  basicTypes::cursor position;     // of the include directive
};

void setFile2includes(std::u16string_view fileName, std::u16string includedFullName,
                      const basicTypes::cursor& at);
void setFile2scopes(std::u16string_view fileName, recyclableScope* scope);
// The values recorded under the file, the most recently recorded first.
std::vector<std::u16string> _file2includes_nd(std::u16string_view fileName);
std::vector<recyclableScope*> _file2scopes_nd(std::u16string_view fileName);
bool hasIncludes(std::u16string_view fileName);
bool hasScopes(std::u16string_view fileName);
bool holdsScope(std::u16string_view fileName, const recyclableScope* scope);
std::u16string _fileName2SearchName(std::u16string_view fileName);

// Forgets both tables: for the start of a run and for tests.
void clearAll();

inline std::u16string classInfo() {
  return u"compiler/recycleStock";
}

} // namespace cvx::compiler::recycleStock
