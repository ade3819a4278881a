// Reading a module's lines through the symbol-handling library (see lineSource.h): for each source
// file, the highest line with code m is asked first; then lines 1 to m are asked in turn, an
// answer at or above the line asked being reported and the walk going on after it.
#include "cvxdebug/core/lineSource.h"

#include "platform/textEncoding.h"

namespace cvx::debug {

namespace {
// The line number that asks for the highest line with code.
constexpr std::uint32_t highestLineQuery = 0xFFFFFFF;
// File and module names hold at most 259 characters (the buffers of the library's interface).
constexpr std::size_t nameLimit = 259;
} // namespace

bool readPdbLines(symbolHandler& symbols, const std::u16string& moduleFile, std::uint32_t imageBase,
                  std::uintptr_t process, const newSourceFile& newFile, const newSourceLine& newLine) {
  if (!symbols.initialize(process)) {
    symbols.cleanup();
    return false;
  }
  std::string imageName = platform::utf16ToAnsi(moduleFile.substr(0, nameLimit));
  bool loaded = symbols.loadModule(imageName, imageBase);
  bool ok = loaded;
  if (loaded) {
    std::optional<std::string> module = symbols.firstModuleName();
    std::optional<std::vector<std::string>> files;
    if (module) files = symbols.sourceFiles(module->substr(0, nameLimit));
    ok = module && files;
    if (ok)
      for (std::string file : *files) {
        file.resize(std::min(file.size(), nameLimit));
        newFile(platform::ansiToUtf16(file));
        std::optional<symbolHandler::lineAnswer> highest =
            symbols.lineFromName(*module, file, highestLineQuery);
        if (!highest || highest->line == 0) continue;
        for (std::uint32_t n = 1; n <= highest->line; ++n) {
          std::optional<symbolHandler::lineAnswer> answer = symbols.lineFromName(*module, file, n);
          if (!answer) break;
          if (answer->line >= n) {
            newLine(answer->address - imageBase, answer->line);
            n = answer->line;
          }
        }
      }
    symbols.unloadModule(imageBase);
  }
  symbols.cleanup();
  return ok;
}

} // namespace cvx::debug
