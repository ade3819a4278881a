// The link settings: what the command line, the target defaults and module-definition files
// decide for one link. Every reader and writer reads them from the link context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::link {

struct Symbol;

inline constexpr int none = -1;

enum OutputKind : int { kindMz = 0, kindNe = 1, kindPe = 2, kindLx = 3, kindLe = 4 };

struct LinkSettings {
  int outputKind = none;
  int imageType = 0; // 0 executable, 1 DLL
  int subsystemClass = none;
  int subsystemMajor = none, subsystemMinor = none;
  int imageMajor = none, imageMinor = none;
  std::uint32_t imageBase = 0;
  std::int32_t stackSize = 0, stackMinimum = 0, stackMaximum = 0;
  std::int32_t heapSize = 0, heapMinimum = 0, heapMaximum = 0;
  std::uint32_t sectionAlignment = 0x1000;
  std::uint32_t fileAlignment = 0x200;
  std::uint32_t frameSizeLimit = 0xFF00;
  std::uint16_t codeSegmentFlags = 0x0C10;
  std::uint16_t dataSegmentFlags = 0x0C11;
  std::uint16_t programFlags = 0;
  std::optional<std::string> moduleName;
  std::optional<std::string> moduleDescription;
  Symbol* entrySymbol = nullptr; // the entry point's target
  bool entryFromCommandLine = false;
  Symbol* defaultSymbol = nullptr;
  int noLibrarySearch = 0;
  int caseInsensitive = 0;
  int checkChecksums = 0;
  int debugInformation = 0;
  bool oldDataPlacement = false;
  int reportFlags = 0; // 1 idle names, 2 module trace, 8 default-symbol resolutions
  int mapRequested = 0;
  int importLibraryKind = 0; // 0 none, 1 OMF, 2 COFF
  std::string outputFileName = "out.exe";
  std::string importLibraryFileName = "out.lib";
  std::string mapFileName = "out.map";
  std::optional<std::string> messageFileName;
  std::optional<std::string> defToImportLibName;
};

enum : int { reportIdleNames = 1, reportModuleTrace = 2, reportDefaultResolutions = 8 };

} // namespace cvx::link
