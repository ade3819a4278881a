// The kernel32.dll services bound for images (see systemImports.h): the console, file, process
// and thread groups (serviceTables.h), looked up by their standard names.
#include "cvxexec/systemImports.h"

#include "cvxexec/serviceTables.h"

namespace cvx::exec {

const void* findSystemImport(std::string_view name) {
  for (auto group :
       {consoleServices(), fileServices(), processServices(), threadServices(), moduleServices()})
    for (const systemService& entry : group)
      if (entry.name == name) return entry.address;
  return nullptr;
}

} // namespace cvx::exec
