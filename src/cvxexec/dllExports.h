// The export directory of a mapped DLL, read into a table of names and addresses. Every count,
// table and address is checked against the image first: a directory smaller than its header,
// tables or names outside the image, an ordinal past the function table, a function outside the
// image and a forwarded export (one whose address lies inside the directory, naming another DLL's
// function) are refused with a reason. Exports are found by name and by ordinal (import libraries
// may bind either way).
//
// Layout: a 40-byte header {flags, time, major and minor version (2 + 2), name, ordinal base,
// function count, name count, functions, names, name ordinals} (addresses relative to the base);
// the function table holds 32-bit addresses, the name table 32-bit name addresses in sorted
// order, the name-ordinal table 16-bit indexes into the function table.
#pragma once

#include "cvxexec/peImage.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::exec {

struct dllExports {
  std::unordered_map<std::string, const void*> byName;
  std::uint32_t ordinalBase = 0;
  std::vector<const void*> byOrdinal; // from the ordinal base; null for an unused entry
  const void* find(std::string_view name) const;
  const void* find(std::uint32_t ordinal) const;
};

// Throws loadError.
dllExports readExports(const mappedImage& image);

} // namespace cvx::exec
