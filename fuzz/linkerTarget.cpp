// libFuzzer entry over the linker's readers: the input is one or two files (the second after the
// line "--cvx-fuzz-next--"), and its first byte picks what they are and the link they go
// through: a COFF or OMF object, a COFF or OMF library, a module-definition file or a compiled
// resource file, linked into a PE, NE or LX image or an import library. Every link must end with
// exit code 0 or 1 (a refusal with its message), never a crash, a hang or a read outside a file.
#include "cvxlink/driver/linkDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& name, std::string_view content) {
  std::ofstream(name, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The links, each over the first file (a) and, where it names one, the second (b). Every file
// lies in the target's own directory: "%" in an argument stands for that directory and "/".
struct LinkCase {
  const char* first;
  const char* second;
  std::vector<std::string> arguments;
};
const LinkCase cases[] = {
    {"a.obj", "b.obj", {"-TP", "-E_start", "-O%out.exe", "%a.obj", "%b.obj"}},
    {"a.lib", "b.obj", {"-TP", "-E_start", "-u_start", "-u_main", "-O%out.exe", "%b.obj", "%a.lib"}},
    {"a.def", "b.obj", {"-TPD", "-E_start", "-O%out.dll", "%b.obj", "%a.def"}},
    {"a.def", nullptr, {"-TP", "-DefToImportLib:k.dll", "-l%k.lib", "%a.def"}},
    {"a.res", "b.obj", {"-TP", "-E_start", "-O%out.exe", "%b.obj", "%a.res"}},
    {"a.obj", "b.def", {"-TN", "-O%out.exe", "%a.obj", "%b.def"}},
    {"a.obj", "b.def", {"-TL", "-E_start", "-O%out.exe", "%a.obj", "%b.def"}},
    {"a.obj", "b.lib", {"-TP", "-E_start", "-O%out.exe", "%a.obj", "%b.lib"}},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path directory = [] {
    fs::path d = fs::temp_directory_path() / ("cvxlink-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  static const std::string prefix = directory.string() + "/";
  if (size == 0) return 0;
  const LinkCase& link = cases[data[0] % std::size(cases)];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::string_view separator = "\n--cvx-fuzz-next--\n";
  std::size_t split = input.find(separator);
  writeFile(directory / link.first, input.substr(0, split));
  if (link.second)
    writeFile(directory / link.second,
              split == std::string_view::npos ? std::string_view() : input.substr(split + separator.size()));
  std::vector<std::string> arguments = link.arguments;
  for (std::string& argument : arguments)
    if (std::size_t at = argument.find('%'); at != std::string::npos) argument.replace(at, 1, prefix);
  cvx::link::LinkConsole quiet{[](std::string_view) {}, [](std::string_view) {}};
  int code = cvx::link::runLinker(arguments, quiet);
  if (code != 0 && code != 1) std::abort();
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove(entry.path());
  return 0;
}
