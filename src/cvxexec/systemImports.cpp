// The kernel32.dll services bound for images (see systemImports.h): the console, file, process
// and thread groups (serviceTables.h), looked up by their standard names, and the definition file
// of kernel32's import library made from the same tables.
#include "cvxexec/systemImports.h"

#include "cvxexec/serviceTables.h"

namespace cvx::exec {

namespace {

std::span<const std::span<const systemService>> serviceGroups() {
  static const std::span<const systemService> groups[] = {
      consoleServices(), fileServices(), processServices(), threadServices(), moduleServices()};
  return groups;
}

} // namespace

const void* findSystemImport(std::string_view name) {
  for (std::span<const systemService> group : serviceGroups())
    for (const systemService& entry : group)
      if (entry.name == name) return entry.address;
  return nullptr;
}

std::string kernel32Definition() {
  std::string text = "LIBRARY kernel32\nEXPORTS\n";
  for (std::span<const systemService> group : serviceGroups())
    for (const systemService& entry : group)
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
