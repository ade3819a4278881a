// The libraries of the system that images import from (cvxkern, cvxrun, cvxchain, cvxgui,
// cvxedit, cvxdebug, cvxrtool), each with its export table of decorated names. The kernel and the
// run time are linked into the loader; the others are opened the first time an image (or the
// object runner) needs one of their exports, so a program loads only the libraries it imports.
#pragma once

#include "cvxexec/coffObject.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cvx::exec {

struct libraryExport {
  const char* decoratedName;
  const void* address;
};

class systemLibrary;

// The library of a DLL name ("cvxgui.dll" or "cvxgui", in any letter case), or null when it is
// none of the system's.
systemLibrary* findSystemLibrary(std::string_view dllName);
// The libraries in binding order (for the object runner, which has no DLL names).
std::span<systemLibrary* const> systemLibraries();
// From now on a library that is not linked into the loader fails to open, with `reason` (the
// static loader cannot open shared libraries).
void refuseOpeningLibraries(std::string reason);

class systemLibrary {
public:
  using tableFunction = const void* (*)(std::uint32_t* count);
  // A library linked into the loader gives its table function; one opened on demand its file and
  // the linkage name of that function.
  // Constant: the table of libraries needs no code at start-up.
  constexpr systemLibrary(std::string_view name, tableFunction linked, const char* file,
                          const char* tableSymbol)
      : name_(name), linked_(linked), file_(file), tableSymbol_(tableSymbol) {}
  std::string_view name() const { return name_; }
  // The export table, the library opened first when it is not yet. Throws loadError when the
  // library cannot be opened or has no export table.
  std::span<const libraryExport> exports();
  // The address exported under the name, or null.
  const void* find(std::string_view decoratedName);

private:
  void open();

  std::string_view name_;
  tableFunction linked_;
  const char* file_;
  const char* tableSymbol_;
  std::once_flag opened_;
  std::span<const libraryExport> table_;
  // Of a library opened on demand, which stays open for the process.
  std::unordered_map<std::string_view, const void*>* index_ = nullptr;
  std::string failure_;
};

} // namespace cvx::exec
