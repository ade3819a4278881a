// The object loader: maps COFF objects into memory (sections by their alignment, uninitialised data
// zeroed, code made executable through the platform layer, data registered as collector roots),
// binds every external by its exact decorated name through an import resolver, and applies the
// DIR32 and REL32 relocations. Objects loaded together see each other's public symbols.
#pragma once

#include "cvxexec/coffObject.h"
#include "cvxexec/importBinding.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::exec {

struct objectFile {
  std::string name; // for messages
  std::vector<uint8_t> bytes;
};

// A loadError that names the file it is about.
class fileLoadError : public loadError {
public:
  fileLoadError(std::string file, const std::string& reason) : loadError(reason), file(std::move(file)) {}
  std::string file;
};

class loadedObjects {
public:
  // The address of a public symbol of the loaded objects, or null.
  const void* findPublic(std::string_view name) const;
  std::map<std::string, const void*, std::less<>> publics;
};

// Loads the files together, binding externals through the libraries, the other files' public
// symbols and then `probes` (importBinding.h). Throws fileLoadError: a file that is not a valid
// object, or externals that nothing defines (all of the file's listed). The memory stays mapped.
loadedObjects loadObjects(const std::vector<objectFile>& files, const importResolver& probes);

} // namespace cvx::exec
