// The import resolver over the kernel's, the run time's, the chain database's, the GUI library's,
// the debugger library's and the resource tools' export tables (see importBinding.h).
#include "cvxexec/importBinding.h"

#include "cvxchain/exportTable.h"
#include "cvxdebug/exportTable.h"
#include "cvxedit/exportTable.h"
#include "cvxgui/exportTable.h"
#include "cvxkern/exportTable.h"
#include "cvxrtool/exportTable.h"
#include "cvxrun/exportTable.h"

namespace cvx::exec {

importResolver libraryImportResolver(importResolver otherModules, importResolver probes) {
  return [otherModules = std::move(otherModules),
          probes = std::move(probes)](std::string_view name) -> const void* {
    if (const void* address = kernel::findKernelExport(name)) return address;
    if (const void* address = runtime::findRunTimeExport(name)) return address;
    if (const void* address = chain::findChainExport(name)) return address;
    if (const void* address = gui::findGuiExport(name)) return address;
    if (const void* address = debug::findDebugExport(name)) return address;
    if (const void* address = rtool::findResourceExport(name)) return address;
    if (const void* address = edit::findEditExport(name)) return address;
    if (otherModules)
      if (const void* address = otherModules(name)) return address;
    if (probes)
      if (const void* address = probes(name)) return address;
    return nullptr;
  };
}

} // namespace cvx::exec
