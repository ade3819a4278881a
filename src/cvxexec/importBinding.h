// Binding of imports by exact decorated name for the object runner, whose objects name no DLL:
// the export tables of the system's libraries in order (the kernel's, the run time's, the chain
// database's, the GUI library's, the debugger library's, the resource tools', the editor's; each
// opened when the names before it did not match), then public symbols of the other loaded
// modules, then the runner's test probes. Nothing else: a name none of them has stays unresolved.
// Images bind each import from the DLL it names (peImage.h).
#pragma once

#include <functional>
#include <string_view>

namespace cvx::exec {

// The address for a decorated name, or null.
using importResolver = std::function<const void*(std::string_view decoratedName)>;

// A resolver over the libraries' export tables, then `otherModules` (may be empty), then `probes`
// (may be empty). Throws loadError when a library that must be searched cannot be opened.
importResolver libraryImportResolver(importResolver otherModules, importResolver probes);

} // namespace cvx::exec
