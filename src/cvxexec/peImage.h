// The PE image loader of cvxexec: checks an i386 image (a program or a DLL) field by field against
// the file and its size of image, maps its headers and sections at its image base (or elsewhere,
// applying its base relocations), and binds its imports by name through an import source: each
// library of the system's through its export table (systemLibraries.h, opening the library on its
// first import), kernel32.dll's services through systemImports.h, the program's own DLLs through
// programModules.h. An import nothing exports is refused.
#pragma once

#include "cvxexec/coffObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::exec {

struct mappedImage {
  std::uint8_t* base = nullptr;
  std::uint32_t size = 0;     // the size of image
  std::size_t mappedSize = 0; // whole pages
  std::uint32_t entry = 0;    // relative to the base; 0 for a DLL without one
  bool relocated = false;
  // Data directories (relative to the base; size 0 when absent), checked to lie inside the image.
  std::uint32_t exportDirectory = 0, exportDirectorySize = 0;
  std::uint32_t importDirectory = 0, importDirectorySize = 0;
  std::uint32_t tlsDirectory = 0, tlsDirectorySize = 0;
};

enum class imageKind { program, library };

// An imported name, or an ordinal when the name is empty.
struct importedName {
  std::string_view name;
  std::uint32_t ordinal = 0;
};
// Where an import is bound: the address for (DLL name, imported name), or null when nothing
// exports it. May throw loadError (a DLL that had to be loaded and could not be).
using importSource = std::function<const void*(std::string_view dll, importedName imported)>;

// Checks the file and maps it (at its image base, or elsewhere with its base relocations applied);
// a program must not be a DLL and a library must be one. Throws loadError with the reason.
mappedImage mapImage(const std::vector<std::uint8_t>& file, imageKind kind);
// Binds every import through `source` (the unbound ones all listed in one loadError), then makes
// the image executable.
void bindImage(const mappedImage& image, const importSource& source);
void unmapImage(mappedImage& image);
// The libraries of the system by their DLL names, kernel32's services and the runner's probes
// (cvxprobe.dll), by name only.
importSource systemImportSource();
// A program mapped and bound through systemImportSource.
mappedImage loadImage(const std::vector<std::uint8_t>& file);

} // namespace cvx::exec
