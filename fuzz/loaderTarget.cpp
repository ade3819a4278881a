// libFuzzer entry over the program loader's readers, built for the host: an input that starts
// with "MZ" is an executable image, checked, mapped, relocated and its imports bound; any other a
// COFF object. The loader itself is an i386 program: here the run-time libraries' export tables,
// the system services and the probes are stand-ins that know a few names each. Every input must
// be loaded or refused with a loadError, never read outside the file or the mapped image.
#include "cvxexec/coffObject.h"
#include "cvxexec/peImage.h"
#include "cvxexec/runnerProbes.h"
#include "cvxexec/systemImports.h"
#include "cvxexec/systemLibraries.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::exec {

namespace {
int standIn;
const void* knownName(std::string_view name, std::string_view known) {
  return name == known ? &standIn : nullptr;
}
} // namespace

// The system's libraries are not linked here: none is found, so imports bind through the
// target's own source below.
systemLibrary* findSystemLibrary(std::string_view) {
  return nullptr;
}
const void* systemLibrary::find(std::string_view) {
  return nullptr;
}
const void* findSystemImport(std::string_view name) {
  return knownName(name, "ExitProcess");
}
const void* findRunnerProbe(std::string_view name) {
  return knownName(name, "probe");
}

} // namespace cvx::exec

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvx::exec;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const importSource source = [](std::string_view dll, importedName imported) -> const void* {
    if (dll == "cvxkern.dll") return knownName(imported.name, "?Run_Fail@Kernel@CVX@@YAXXZ");
    return systemImportSource()(dll, imported);
  };
  try {
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
      mappedImage image = mapImage(bytes, size % 2 ? imageKind::library : imageKind::program);
      try {
        bindImage(image, source);
      } catch (const loadError&) {
        unmapImage(image);
        throw;
      }
      unmapImage(image);
    } else {
      (void)readCoffObject(bytes);
    }
  } catch (const loadError&) {
  }
  return 0;
}
