// The kernel32.dll services bound for images (see systemImports.h): the console, file, process
// and thread groups (serviceTables.h), looked up by their standard names, and the definition file
// of kernel32's import library made from the same tables.
#include "cvxexec/systemImports.h"

#include "cvxexec/serviceTables.h"
#include "runtimeCore/sortedExportTable.h"

namespace cvx::exec {

namespace {

using serviceGroup = std::span<const systemService> (*)();
constexpr serviceGroup serviceGroups[] = {&consoleServices, &fileServices, &processServices, &threadServices,
                                          &moduleServices};

} // namespace

const void* findSystemImport(std::string_view name) {
  for (serviceGroup group : serviceGroups)
    for (const systemService& entry : group())
      if (runtime::sameExportName(entry.name, name)) return entry.address;
  return nullptr;
}

std::string kernel32Definition() {
  std::string text = "LIBRARY kernel32\nEXPORTS\n";
  for (serviceGroup group : serviceGroups)
    for (const systemService& entry : group())
      text.append("  ")
          .append(entry.name)
          .append("=_")
          .append(entry.name)
          .append("@")
          .append(std::to_string(entry.argumentBytes))
          .append("\n");
  return text;
}

} // namespace cvx::exec
