// The static loader (cvxexec): one program with the kernel, the run time, the collector and the
// C++ library linked in, so that starting it runs no dynamic loader. It runs an image that imports
// only from cvxkern, cvxrun and kernel32 (and loads no DLL by name); every other command line (other
// libraries of the system, the program's own DLLs, the object runner, their definition files) is
// handed, unchanged, to the full loader before any code of the program runs: while the image's
// imports are bound, at the first one that only the full loader binds.
#include "cvxexec/fullLoaderFile.h"
#include "cvxexec/imageRunner.h"
#include "cvxexec/loaderForm.h"
#include "cvxexec/runner.h"
#include "cvxexec/systemLibraries.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::exec {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

[[noreturn]] void handToFullLoader(char** argv) {
  std::vector<std::string> arguments;
  if (*fullLoaderFile::emulator) arguments.emplace_back(fullLoaderFile::emulator);
  arguments.emplace_back(fullLoaderFile::loader);
  for (char** argument = argv + 1; *argument; ++argument) arguments.emplace_back(*argument);
  std::string reason = platform::replaceProgram(arguments);
  std::fprintf(stderr, "cvxexec: cannot start %s: %s\n", arguments[0].c_str(), reason.c_str());
  std::exit(loadFailureExitCode);
}

// Whether this loader binds the import: from the linked libraries only, and none of the services
// that load a DLL by name (kernel32's LoadLibrary, the run time's LoadProcAddress), since the DLL
// could import a library that is not linked in here.
bool bindsHere(std::string_view dll, const importedName& imported) {
  if (sameIgnoringCase(dll, "cvxkern.dll")) return true;
  if (sameIgnoringCase(dll, "cvxrun.dll"))
    return !imported.name.starts_with("?LoadProcAddress@RunTime@CVX@@");
  return sameIgnoringCase(dll, "kernel32.dll") && !imported.name.starts_with("LoadLibrary");
}

bool printsLinkedDefinition(const char* library) {
  return std::strcmp(library, "cvxkern") == 0 || std::strcmp(library, "cvxrun") == 0 ||
         std::strcmp(library, "kernel32") == 0;
}

} // namespace

void prepareLoader(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
    bool ownForm = std::strcmp(argv[1], "--help") == 0 ||
                   (argc == 3 && std::strcmp(argv[1], "--print-def") == 0 && printsLinkedDefinition(argv[2]));
    if (!ownForm) handToFullLoader(argv);
    return;
  }
  refuseOpeningLibraries("only the full loader (cvxexec-full) opens this library");
  setImportAdmission([argv](std::string_view dll, const importedName& imported) {
    if (!bindsHere(dll, imported)) handToFullLoader(argv);
  });
}

} // namespace cvx::exec
