// Binding of imports by exact decorated name: the kernel's export table, then the run time's, then
// the chain database's, then public symbols of the other loaded modules, then the runner's test probes.
// Nothing else: a name none of them has stays unresolved. The program loader uses this for objects and,
// later, images.
#pragma once

#include <functional>
#include <string_view>

namespace cvx::exec {

// The address for a decorated name, or null.
using importResolver = std::function<const void*(std::string_view decoratedName)>;

// A resolver over the libraries' export tables, then `otherModules` (may be empty), then `probes`
// (may be empty).
importResolver libraryImportResolver(importResolver otherModules, importResolver probes);

} // namespace cvx::exec
