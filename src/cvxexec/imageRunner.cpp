// The image runner and the definition-file printer of cvxexec (see imageRunner.h).
#include "cvxexec/imageRunner.h"

#include "cvxexec/commandLine.h"
#include "cvxexec/inputFile.h"
#include "cvxexec/peImage.h"
#include "cvxexec/programModules.h"
#include "cvxexec/runner.h"
#include "cvxexec/systemImports.h"
#include "cvxexec/systemLibraries.h"
#include "cvxexec/threadLocalStorage.h"
#include "cvxkern/startup.h"
#include "cvxrun/monitorExports.h"
#include "platform/moduleResources.h"
#include "platform/paths.h"
#include "platform/textEncoding.h"

#include <cstdio>
#include <cstring>

namespace cvx::exec {

namespace {

// Runs a program image inside this process, or prints a library's exports as a definition file. A
// run maps the image, records it as the running executable, installs the process-end and
// module-loading hooks, binds imports, starts thread-local storage and then calls the entry point.
// An admission set through setImportAdmission sees each program import before it is bound, so it
// must be set before the run. Load errors end in a message and loadFailureExitCode.
std::function<void(std::string_view, const importedName&)> importAdmission;

// The program's imports, each admitted first when an admission is set.
importSource admittedImportSource() {
  if (!importAdmission) return programImportSource();
  // The lambda reads the global admission at each import, so it has to stay set until binding
  // ends. If it throws, that import is not bound.
  return [bind = programImportSource()](std::string_view dll, importedName imported) {
    importAdmission(dll, imported);
    return bind(dll, imported);
  };
}

} // namespace

void setImportAdmission(std::function<void(std::string_view dll, const importedName& imported)> admit) {
  importAdmission = std::move(admit);
}

int runImageCommandLine(char** nameAndArguments) {
  setImageArguments(nameAndArguments);
  const char* path = nameAndArguments[0];
  std::optional<std::vector<std::uint8_t>> bytes = readInputFile(path);
  if (!bytes) return loadFailureExitCode;
  mappedImage image;
  try {
    image = mapImage(*bytes, imageKind::program);
  } catch (const loadError& error) {
    std::fprintf(stderr, "cvxexec: %s: %s\n", path, error.what());
    return loadFailureExitCode;
  }
  // The image is the running executable before its DLLs attach, as they may ask for it.
  platform::setRunningExecutable(path);
  platform::recordMappedModule(image.base, image.size);
  kernel::SetExecutableModule(image.base);
  std::string_view folder = path;
  // For "games/chess.exe" the folder is "games"; a path without a slash gives an empty folder.
  setProgramFolder(std::string(
      folder.substr(0, folder.find_last_of('/') == std::string_view::npos ? 0 : folder.find_last_of('/'))));
  // Installed before any image code can run, since a program that ends the process itself does not
  // return to the detach call below.
  kernel::SetProcessEndNotification(&detachProgramDlls);
  // Load errors become false here, so they do not pass as exceptions into the code that asked for
  // the module.
  runtime::setModuleLoader([](std::u16string_view name) {
    try {
      loadProgramDll(platform::utf16ToUtf8(name));
      return true;
    } catch (const loadError&) {
      return false;
    }
  });
  try {
    bindImage(image, admittedImportSource());
    startThreadLocalStorage(image, planThreadLocalStorage(image));
  } catch (const loadError& error) {
    std::fprintf(stderr, "cvxexec: %s: %s\n", path, error.what());
    return loadFailureExitCode;
  }
  using entryPoint = std::uint32_t(__attribute__((stdcall))*)();
  auto entry = reinterpret_cast<entryPoint>(image.base + image.entry);
  // The entry point's result becomes the exit code: 0xFFFFFFFF is returned as -1.
  std::uint32_t eax = entry();
  detachProgramDlls();
  // Flushed after the detach, so that text the DLLs print while detaching goes out too.
  std::fflush(stdout);
  return static_cast<int>(eax);
}

int printDefinitionFile(const char* name) {
  if (std::strcmp(name, "kernel32") == 0) {
    std::fputs(kernel32Definition().c_str(), stdout);
    return 0;
  }
  systemLibrary* library = findSystemLibrary(name);
  if (!library) {
    std::fprintf(stderr, "cvxexec: --print-def takes cvxkern, cvxrun, kernel32, cvxchain, cvxgui, cvxedit, "
                         "cvxdebug or cvxrtool\n");
    return usageExitCode;
  }
  // The exports are fetched before the heading is printed, so a load error leaves standard output
  // empty.
  std::span<const libraryExport> exports;
  try {
    exports = library->exports();
  } catch (const loadError& error) {
    std::fprintf(stderr, "cvxexec: %s\n", error.what());
    return loadFailureExitCode;
  }
  std::printf("LIBRARY %.*s\nEXPORTS\n", static_cast<int>(library->name().size()), library->name().data());
  for (const libraryExport& entry : exports) std::printf("  %s\n", entry.decoratedName);
  return 0;
}

} // namespace cvx::exec
