// Lines of a module without the tool-chain's own line tables, taken from its program database
// through the platform's symbol-handling library. Only the route over that library is built: the
// other route needs a vendor component that this system does not have.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cvx::debug {

// The symbol-handling library, as far as the line reader uses it. Names are in the system code
// page, as the library takes them.
class symbolHandler {
public:
  virtual ~symbolHandler() = default;
  // Options: line information only; no search path; the process is not invaded.
  virtual bool initialize(std::uintptr_t process) = 0;
  virtual bool loadModule(const std::string& imageName, std::uint32_t imageBase) = 0;
  // The name of the first loaded module, which names the module in the line queries.
  virtual std::optional<std::string> firstModuleName() = 0;
  // Every source file of the module; nothing when the enumeration fails.
  virtual std::optional<std::vector<std::string>> sourceFiles(const std::string& module) = 0;
  struct lineAnswer {
    std::uint32_t line = 0;
    std::uint32_t address = 0;
  };
  // The line the library answers for a line number of a file; nothing when the query fails.
  virtual std::optional<lineAnswer> lineFromName(const std::string& module, const std::string& file,
                                                 std::uint32_t line) = 0;
  virtual void unloadModule(std::uint32_t imageBase) = 0;
  virtual void cleanup() = 0;
};

using newSourceFile = std::function<void(const std::u16string& name)>;
// A line: its address relative to the image base and its number.
using newSourceLine = std::function<void(std::uint32_t relativeAddress, std::uint32_t line)>;

// Source files and lines of a module, reported through the two callbacks; false when the library
// could not be initialised, the module not loaded or its files not enumerated.
bool readPdbLines(symbolHandler& symbols, const std::u16string& moduleFile, std::uint32_t imageBase,
                  std::uintptr_t process, const newSourceFile& newFile, const newSourceLine& newLine);

// The symbol-handling library of this platform.
symbolHandler& platformSymbolHandler();

} // namespace cvx::debug
