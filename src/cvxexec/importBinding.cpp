// The import resolver over the export tables of the system's libraries (see importBinding.h).
#include "cvxexec/importBinding.h"

#include "cvxexec/systemLibraries.h"

namespace cvx::exec {

importResolver libraryImportResolver(importResolver otherModules, importResolver probes) {
  return [otherModules = std::move(otherModules),
          probes = std::move(probes)](std::string_view name) -> const void* {
    for (systemLibrary* library : systemLibraries())
      if (const void* address = library->find(name)) return address;
    if (otherModules)
      if (const void* address = otherModules(name)) return address;
    if (probes)
      if (const void* address = probes(name)) return address;
    return nullptr;
  };
}

} // namespace cvx::exec
