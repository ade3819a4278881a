// The static loader (cvxexec): one program with the kernel, the run time, the collector and the
// C++ library linked in, so that starting it runs no dynamic loader. It runs an image that imports
// only from cvxkern, cvxrun and kernel32 (and loads no DLL by name); every other command line (other
// libraries of the system, the program's own DLLs, the object runner, their definition files) is
// handed, unchanged, to the full loader before any code of the program runs.
#include "cvxexec/fullLoaderFile.h"
#include "cvxexec/imageRunner.h"
#include "cvxexec/imageView.h"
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

// Whether this loader binds every import of the image: DLLs of these names only, and from kernel32
// no service that loads a DLL by name (the DLL could import a library not linked in here).
bool importsOnlyLinkedLibraries(const mappedImage& image) {
  if (image.importDirectory == 0 || image.importDirectorySize == 0) return true;
  ImageView view{image.base, image.size};
  for (std::uint32_t entry = image.importDirectory;; entry += 20) {
    std::uint32_t lookup = view.u32(entry, "the import directory");
    std::uint32_t nameRva = view.u32(entry + 12, "the import directory");
    std::uint32_t table = view.u32(entry + 16, "the import directory");
    if (nameRva == 0 && table == 0) return true;
    std::string_view dll = view.name(nameRva, "an imported DLL's name");
    if (sameIgnoringCase(dll, "cvxkern.dll") || sameIgnoringCase(dll, "cvxrun.dll")) continue;
    if (!sameIgnoringCase(dll, "kernel32.dll")) return false;
    std::uint32_t names = lookup ? lookup : table;
    for (std::uint32_t i = 0;; ++i) {
      std::uint32_t hintName = view.u32(names + 4ull * i, "an import lookup table");
      if (hintName == 0) break;
      if (hintName & 0x80000000u) continue; // refused when bound
      if (view.name(hintName + 2, "an imported name").starts_with("LoadLibrary")) return false;
    }
  }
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
  setImageAdmission([argv](const mappedImage& image) {
    if (!importsOnlyLinkedLibraries(image)) handToFullLoader(argv);
  });
}

} // namespace cvx::exec
