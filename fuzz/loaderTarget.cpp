// libFuzzer entry over the program loader's readers, built for the host: an input that starts
// with "MZ" is an executable image, checked, mapped, relocated and its imports bound; any other a
// COFF object. The loader itself is an i386 program: here the run-time libraries' export tables,
// the system services and the probes are stand-ins that know a few names each. Every input must
// be loaded or refused with a loadError, never read outside the file or the mapped image.
#include "cvxexec/coffObject.h"
#include "cvxexec/importBinding.h"
#include "cvxexec/peImage.h"
#include "cvxexec/runnerProbes.h"
#include "cvxexec/systemImports.h"
#include "platform/committedPages.h"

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

importResolver libraryImportResolver(importResolver, importResolver) {
  return [](std::string_view name) { return knownName(name, "?Run_Fail@Kernel@CVX@@YAXXZ"); };
}
const void* findSystemImport(std::string_view name) {
  return knownName(name, "ExitProcess");
}
const void* findRunnerProbe(std::string_view name) {
  return knownName(name, "probe");
}

} // namespace cvx::exec

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  try {
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
      cvx::exec::mappedImage image = cvx::exec::loadImage(bytes);
      std::size_t page = cvx::platform::pageSize();
      cvx::platform::releasePages(image.base, (image.size + page - 1) / page * page);
    } else {
      (void)cvx::exec::readCoffObject(bytes);
    }
  } catch (const cvx::exec::loadError&) {
  }
  return 0;
}
