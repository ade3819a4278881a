// The module loader (see moduleLoader.h).
#include "cvxdebug/core/moduleLoader.h"

#include "cvxdebug/core/memoryProvider.h"

#include <exception>

namespace cvx::debug {

namespace {

// Lets the image scan read through the provider. The provider's read returns nothing, so the
// outcome is taken from ok() straight after it, before another transfer can replace the status.
class providerImageMemory : public imageMemory {
public:
  explicit providerImageMemory(memoryProvider& provider) : provider(provider) {}
  bool read(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    provider.read(address, out, count);
    return provider.ok();
  }

private:
  memoryProvider& provider;
};

// Lines of the program database go to the browse information when their address is in a unit.
void readProgramDatabase(debugSession& session, const std::u16string& fileName, std::uint32_t imageBase,
                         const std::vector<unitRange>& units, browseInfo& browse, symbolHandler& symbols) {
  // Shared by the two callbacks: the name callback sets the file that the lines after it are added
  // to, so a file's name has to arrive before its lines.
  std::uint32_t file = 0;
  readPdbLines(
      symbols, fileName, imageBase, session.processHandle(),
      [&](const std::u16string& name) { file = browse.fileByName(name); },
      [&](std::uint32_t relative, std::uint32_t line) {
        std::uint32_t address = imageBase + relative;
        // Lines outside the known units are dropped. With a unit starting at 0x401000, address
        // 0x401010 is added with offset 0x10.
        if (std::optional<std::size_t> unit = findUnit(units, address))
          browse.addLine(file, address - units[*unit].first, static_cast<std::uint16_t>(line), address);
      });
}

} // namespace

std::vector<unitRange> loadExecutableInfo(debugSession& session, const std::u16string& fileName,
                                          std::uint32_t imageBase, std::uint32_t codeStart,
                                          browseInfo* browse, symbolHandler& symbols) {
  if (!browse) return {};
  imageScan scan;
  try {
    // Without a provider the scan stays empty; the program database is then read, but with no
    // units none of its lines is kept.
    if (memoryProvider* provider = session.provider()) {
      providerImageMemory memory(*provider);
      scan = scanImage(memory, imageBase);
    }
    if (scan.hasCvxMap) {
      if (!scan.units.empty())
        for (const std::vector<std::uint8_t>& buffer : scan.debugBuffers)
          if (!buffer.empty()) walkLineData(buffer, codeStart, scan.units, *browse);
    } else {
      readProgramDatabase(session, fileName, imageBase, scan.units, *browse, symbols);
    }
  } catch (const std::exception&) {
    // Any error ends the load; the environment sees none.
  }
  // Units found before a scan error are still returned.
  return scan.units;
}

} // namespace cvx::debug
