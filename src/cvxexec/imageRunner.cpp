// The image runner and the definition-file printer of cvxexec (see imageRunner.h).
#include "cvxexec/imageRunner.h"

#include "cvxdebug/exportTable.h"
#include "cvxedit/exportTable.h"
#include "cvxexec/commandLine.h"
#include "cvxexec/inputFile.h"
#include "cvxexec/peImage.h"
#include "cvxexec/runner.h"
#include "cvxexec/threadLocalStorage.h"
#include "cvxgui/exportTable.h"
#include "cvxkern/exportTable.h"
#include "cvxkern/startup.h"
#include "cvxrtool/exportTable.h"
#include "cvxrun/exportTable.h"
#include "platform/moduleResources.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"

#include <cstdio>
#include <cstring>

namespace cvx::exec {

int runImageCommandLine(int argc, char** argv, int first) {
  std::vector<std::u16string> nameAndArguments;
  for (int i = first; i < argc; ++i) nameAndArguments.push_back(platform::hostBytesToUtf16(argv[i]));
  setImageCommandLine(quoteCommandLine(nameAndArguments));
  const char* path = argv[first];
  std::optional<std::vector<std::uint8_t>> bytes = readInputFile(path);
  if (!bytes) return loadFailureExitCode;
  mappedImage image;
  threadLocalPlan threadLocal;
  try {
    image = loadImage(*bytes);
    threadLocal = planThreadLocalStorage(image);
  } catch (const loadError& error) {
    std::fprintf(stderr, "cvxexec: %s: %s\n", path, error.what());
    return loadFailureExitCode;
  }
  platform::setRunningExecutable(path);
  platform::recordMappedModule(image.base, image.size);
  kernel::SetExecutableModule(image.base);
  try {
    startThreadLocalStorage(image, threadLocal);
  } catch (const loadError& error) {
    std::fprintf(stderr, "cvxexec: %s: %s\n", path, error.what());
    return loadFailureExitCode;
  }
  using entryPoint = std::uint32_t(__attribute__((stdcall))*)();
  auto entry = reinterpret_cast<entryPoint>(image.base + image.entry);
  std::uint32_t eax = entry();
  std::fflush(stdout);
  return static_cast<int>(eax);
}

int printDefinitionFile(const char* library) {
  std::uint32_t count = 0;
  if (std::strcmp(library, "cvxkern") == 0) {
    const kernel::KernelExport* exports = kernel::kernelExports(&count);
    std::printf("LIBRARY cvxkern\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  if (std::strcmp(library, "cvxrun") == 0) {
    const runtime::RunTimeExport* exports = runtime::runTimeExports(&count);
    std::printf("LIBRARY cvxrun\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  if (std::strcmp(library, "cvxgui") == 0) {
    const gui::GuiExport* exports = gui::guiExports(&count);
    std::printf("LIBRARY cvxgui\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  if (std::strcmp(library, "cvxdebug") == 0) {
    const debug::DebugExport* exports = debug::debugExports(&count);
    std::printf("LIBRARY cvxdebug\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  if (std::strcmp(library, "cvxrtool") == 0) {
    const rtool::ResourceExport* exports = rtool::resourceExports(&count);
    std::printf("LIBRARY cvxrtool\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  if (std::strcmp(library, "cvxedit") == 0) {
    const edit::EditExport* exports = edit::editExports(&count);
    std::printf("LIBRARY cvxedit\nEXPORTS\n");
    for (std::uint32_t i = 0; i < count; ++i) std::printf("  %s\n", exports[i].decoratedName);
    return 0;
  }
  std::fprintf(stderr, "cvxexec: --print-def takes cvxkern, cvxrun, cvxgui, cvxdebug, cvxrtool or cvxedit\n");
  return usageExitCode;
}

} // namespace cvx::exec
