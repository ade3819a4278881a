// The option scans of the driver: message destination (-e), the general scan, the target scan
// (-T), then -S, -U and -b, the target defaults and the stack size. Every refused option stops
// the link with 2510, 2511 or 2512 naming the whole argument.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"

#include <cstdlib>
#include <optional>

namespace cvx::link {

namespace {

// Reads the options out of the argument list into the link settings, in several passes over the
// same list. scanOptions runs them in a fixed order: the message destination first, so that later
// refusals reach it, then the general pass, the target, the subsystem, versions and base, and last
// the defaults that depend on the target. The general pass also refuses unknown letters on behalf
// of the others, so an option handled in a later pass still needs a case there. Where an option is
// repeated, the later one mostly replaces the earlier, while a few add up.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // The length test comes first, so a text shorter than the prefix is refused outright.
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// An unsigned number in C notation (decimal, 0x hexadecimal, leading-0 octal) that must take the
// whole text.
std::optional<unsigned long> wholeNumber(const std::string& text) {
  // strtoul leaves its end pointer at the terminator for an empty text too, so without this test
  // it would pass as 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // Refuses a number followed by something else: "12k" stops at the k, and "08" stops at the 8,
  // which is no octal digit.
  if (*end != '\0') return std::nullopt;
  return value;
}

// A version "major[.minor]"; false when it is malformed. An empty text leaves both none.
bool readVersion(const std::string& text, int& major, int& minor) {
  // Clearing both first means that a version given earlier does not survive a later option without
  // one.
  major = none;
  minor = none;
  if (text.empty()) return true;
  std::size_t dot = text.find('.');
  std::string majorText = text.substr(0, dot);
  auto majorValue = wholeNumber(majorText);
  // The major part may be missing only in front of a dot: ".5" leaves major at none and sets minor
  // to 5.
  if (!majorValue && !(majorText.empty() && dot != std::string::npos)) return false;
  if (majorValue) major = static_cast<int>(*majorValue);
  if (dot == std::string::npos) return true;
  // A dot demands a minor number: "4.10" gives 4 and 10, while "4." and "1.2.3" are refused.
  auto minorValue = wholeNumber(text.substr(dot + 1));
  if (!minorValue) return false;
  minor = static_cast<int>(*minorValue);
  return true;
}

// Several names share a class. By the usage text, 1 uses the windowing API, 0 is compatible with
// it and 2 is incompatible.
struct SubsystemName {
  std::string_view name;
  int subsystemClass;
};
constexpr SubsystemName subsystemNames[] = {
    {"PM", 1}, {"GUI", 1}, {"CUI", 0}, {"CHAR", 0}, {"CON", 0}, {"VIO", 0}, {"NOVIO", 2}, {"FS", 2},
};

[[noreturn]] void badArgument(LinkContext& cx, const std::string& argument) {
  fatal(cx, 2512, {argument});
}

// Runs before the other scans so that their refusals already go to the chosen place. The last -e
// decides: with a name it selects the message file, without one standard error.
void scanMessageDestination(LinkContext& cx) {
  for (const std::string& argument : cx.arguments) {
    if (argument.size() < 2 || argument[0] != '-' || argument[1] != 'e') continue;
    if (argument.size() > 2) {
      cx.settings.messageFileName = argument.substr(2);
      cx.messageDestination = Destination::messageFile;
    } else {
      cx.messageDestination = Destination::standardError;
    }
  }
  // The file is created at the first message, so one left from an earlier link would otherwise
  // pass for the result of a link that had nothing to report.
  if (cx.settings.messageFileName) std::remove(cx.settings.messageFileName->c_str());
}

// The first -V decides and later ones are ignored. Without an open file the mode is still switched
// on, and writeTo then uses the message file or the console.
void startUtf16Output(LinkContext& cx, const std::string& fileName) {
  if (cx.utf16Mode) return;
  if (!fileName.empty() && !cx.utf16File) cx.utf16File = std::fopen(fileName.c_str(), "wb");
  cx.utf16Mode = true;
}

// Every option except -T, -S, -U, -b and -e, in argument order.
void scanGeneral(LinkContext& cx, std::optional<std::string>& entryName,
                 std::optional<std::string>& defaultName) {
  LinkSettings& s = cx.settings;
  for (const std::string& argument : cx.arguments) {
    if (argument.empty() || argument[0] != '-') continue;
    // A lone "-" is refused here; it also makes the reads of argument[1] and substr(2) below
    // valid.
    if (argument.size() < 2) badArgument(cx, argument);
    std::string value = argument.substr(2);
    switch (argument[1]) {
    case 'T':
    case 'S':
    case 'U':
    case 'b':
    case 'e':
      break;
    case 'O':
    case 'o':
      s.outputFileName = value.empty() ? "out.exe" : value;
      break;
    case 'D':
      if (startsWithIgnoringCase(value, "efToImportLib")) {
        // The prefix has 13 letters, as the D is already taken: "-DefToImportLib:foo" leaves
        // ":foo" and stores "foo". The driver then writes just the import library. Any other -D
        // text is an output name, as with -O.
        std::string_view rest = std::string_view(value).substr(13);
        if (rest.size() > 1 && rest[0] == ':') s.defToImportLibName = std::string(rest.substr(1));
      } else {
        s.outputFileName = value.empty() ? "out.exe" : value;
      }
      break;
    case 'L':
      // The case of the letter chooses the library form: -L asks for OMF (1), -l for COFF (2). The
      // last one given wins.
      s.importLibraryKind = 1;
      s.importLibraryFileName = value.empty() ? "out.lib" : value;
      break;
    case 'l':
      s.importLibraryKind = 2;
      s.importLibraryFileName = value.empty() ? "out.lib" : value;
      break;
    case 'M':
    case 'm':
      ++s.mapRequested;
      s.mapFileName = value.empty() ? "out.map" : value;
      break;
    case 'C':
    case 'c':
    case 'd':
    case 'B':
      // These four are switches, so a text behind the letter, as in "-dx", is refused.
      if (!value.empty()) badArgument(cx, argument);
      if (argument[1] == 'C')
        ++s.caseInsensitive;
      else if (argument[1] == 'c')
        ++s.checkChecksums;
      else if (argument[1] == 'd')
        ++s.debugInformation;
      else
        ++s.noLibrarySearch;
      break;
    case 'E':
      // A bare -E withdraws an entry name given earlier. The symbol is made after the scan, so a
      // replaced name creates none.
      if (value.empty())
        entryName.reset();
      else
        entryName = value;
      break;
    case 's':
      // Checks the number only; applyStackOption reads it later and relies on this check when it
      // takes the value without testing it.
      if (!value.empty() && !wholeNumber(value)) badArgument(cx, argument);
      break;
    case 't':
    case '5':
    case 'q':
    case 'Q':
      if (argument[1] == '5') s.oldDataPlacement = true;
      break;
    case 'u':
      if (value.empty())
        defaultName.reset();
      else
        defaultName = value;
      break;
    case 'W':
      // The letters add up, within one option and over several: "-WIU" sets 1 and 8, giving 9.
      for (char letter : value) {
        if (letter == 'I')
          s.reportFlags |= reportIdleNames;
        else if (letter == 'M')
          s.reportFlags |= reportModuleTrace;
        else if (letter == 'U')
          s.reportFlags |= reportDefaultResolutions;
        else
          badArgument(cx, argument);
      }
      break;
    case 'V':
      startUtf16Output(cx, value);
      break;
    case 'I':
      // The file itself is loaded by readInputs, which treats it as an old-style library.
      if (value.empty()) badArgument(cx, argument);
      break;
    default:
      badArgument(cx, argument);
    }
  }
}

// Takes the letter in either case and gives none for an unknown one, which scanTarget refuses. LE
// is recognised here, but the driver ends such a link with an error in place of an image.
int kindOfLetter(char letter) {
  switch (letter) {
  case 'D':
  case 'd':
  case 'M':
  case 'm':
    return kindMz;
  case 'N':
  case 'n':
  case 'W':
  case 'w':
    return kindNe;
  case 'P':
  case 'p':
    return kindPe;
  case 'L':
  case 'l':
    return kindLx;
  case 'E':
  case 'e':
    return kindLe;
  default:
    return none;
  }
}

// Reads -T, a kind letter and an optional type letter: "-TPD" is a PE DLL, "-TP" a PE executable.
// Each -T sets both kind and type, so the last one counts as a whole.
void scanTarget(LinkContext& cx) {
  for (const std::string& argument : cx.arguments) {
    if (argument.size() < 2 || argument[0] != '-' || argument[1] != 'T') continue;
    int kind = argument.size() > 2 ? kindOfLetter(argument[2]) : none;
    if (kind == none) fatal(cx, 2510, {argument});
    cx.settings.outputKind = kind;
    char suffix = argument.size() > 3 ? argument[3] : '\0';
    bool dosKind = kind == kindMz;
    if (argument.size() > 4) fatal(cx, 2510, {argument});
    if (suffix == '\0' || suffix == 'E' || suffix == 'e')
      cx.settings.imageType = 0;
    else if (suffix == 'D' || suffix == 'd') {
      // An MZ target has no DLL form.
      if (dosKind) fatal(cx, 2510, {argument});
      cx.settings.imageType = 1;
    } else if (suffix == 'C' || suffix == 'c')
      fatal(cx, dosKind ? 2511 : 2510, {argument});
    else
      fatal(cx, 2510, {argument});
  }
  // There is no default target; a link without -T stops here.
  if (cx.settings.outputKind == none) fatal(cx, 2509);
}

void scanSubsystemVersionBase(LinkContext& cx) {
  LinkSettings& s = cx.settings;
  for (const std::string& argument : cx.arguments) {
    if (argument.size() < 2 || argument[0] != '-') continue;
    std::string value = argument.substr(2);
    if (argument[1] == 'S') {
      // Each -S replaces the one before it entirely: "-SGUI -S4.0" ends with version 4.0 and no
      // class. Giving both takes "-SGUI:4.0".
      s.subsystemClass = none;
      // A leading digit or dot marks a version without a name.
      if (!value.empty() && ((value[0] >= '0' && value[0] <= '9') || value[0] == '.')) {
        if (!readVersion(value, s.subsystemMajor, s.subsystemMinor)) badArgument(cx, argument);
        continue;
      }
      std::size_t colon = value.find(':');
      std::string name = value.substr(0, colon);
      std::string version = colon == std::string::npos ? std::string() : value.substr(colon + 1);
      bool known = false;
      for (const SubsystemName& entry : subsystemNames)
        if (equalsIgnoringCase(name, entry.name)) {
          s.subsystemClass = entry.subsystemClass;
          known = true;
        }
      if (!known || !readVersion(version, s.subsystemMajor, s.subsystemMinor)) badArgument(cx, argument);
    } else if (argument[1] == 'U') {
      if (!readVersion(value, s.imageMajor, s.imageMinor)) badArgument(cx, argument);
    } else if (argument[1] == 'b') {
      // Read as hexadecimal with or without 0x, so "-b400000" means 0x400000.
      s.imageBase = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
    }
  }
}

// Needs the target and the -b value, so it follows both scans. Module-definition files are read
// after it, so it can't overwrite what they set.
void applyTargetDefaults(LinkContext& cx) {
  LinkSettings& s = cx.settings;
  int kind = s.outputKind;
  if (kind == kindPe) {
    // Zero counts as not given. The MZ, NE and LX targets drop a -b value altogether.
    if (s.imageBase == 0) s.imageBase = 0x400000;
  } else if (kind != kindLe) {
    s.imageBase = 0;
  }
  s.frameSizeLimit = (kind == kindPe || kind == kindLx) ? 0x10000000 : 0xFF00;
  if (s.imageType == 1) {
    s.dataSegmentFlags |= 0x0020;
    s.programFlags = 0x8309;
    // With a maximum of 0, applyStackOption finds no value in range, so -s has no effect on a DLL.
    s.stackSize = s.stackMinimum = s.stackMaximum = 0;
    s.heapSize = 0x1400;
    s.heapMinimum = 0x0100;
    s.heapMaximum = 0xFFF0;
    return;
  }
  // Reached for executables alone: from the initial settings, 0x0C10 becomes 0x0C00 and 0x0C11
  // becomes 0x0C01.
  s.codeSegmentFlags &= static_cast<std::uint16_t>(~0x0010);
  s.dataSegmentFlags &= static_cast<std::uint16_t>(~0x0010);
  // An MZ or LE executable matches neither branch and keeps its stack and heap values as they
  // were.
  if (kind == kindNe) {
    s.programFlags = 0x030A;
    s.stackSize = s.stackMinimum = 0x1400;
    s.stackMaximum = 0xFFF0;
    s.heapSize = s.heapMinimum = 0;
    s.heapMaximum = 0xFFF0;
  } else if (kind == kindPe || kind == kindLx) {
    s.stackSize = s.stackMinimum = 0x10000;
    s.stackMaximum = 0x40000000;
    s.heapSize = s.heapMinimum = 0x10000;
    s.heapMaximum = 0x1000000;
    s.sectionAlignment = 0x1000;
  }
}

// Runs after the target defaults because it checks against the limits they set. The last -s wins,
// and a bare -s counts as 0, meaning the default.
void applyStackOption(LinkContext& cx) {
  LinkSettings& s = cx.settings;
  std::int32_t value = 0;
  for (const std::string& argument : cx.arguments)
    if (argument.size() >= 2 && argument[0] == '-' && argument[1] == 's')
      value = argument.size() > 2 ? static_cast<std::int32_t>(*wholeNumber(argument.substr(2))) : 0;
  // A PE executable without a stack size gets 0x100000 in place of the 0x10000 set before.
  if (value == 0 && s.outputKind == kindPe && s.imageType == 0) value = 0x100000;
  // A value out of range is dropped without a message: for a PE executable, 0x8000 is below the
  // minimum of 0x10000, so the size stays 0x10000.
  if (value != 0 && value >= s.stackMinimum && value <= s.stackMaximum) s.stackSize = value;
}

} // namespace

void scanOptions(LinkContext& cx) {
  scanMessageDestination(cx);
  std::optional<std::string> entryName, defaultName;
  scanGeneral(cx, entryName, defaultName);
  const LinkName* commandLine = cx.intern("Command line");
  const LinkName* saved = cx.currentModule;
  // The current module reads "Command line" while the option symbols are looked up or created, and
  // is put back afterwards.
  cx.currentModule = commandLine;
  if (entryName) {
    cx.settings.entrySymbol = cx.findOrCreateSymbol(cx.intern(*entryName));
    cx.settings.entryFromCommandLine = true;
  }
  if (defaultName) cx.settings.defaultSymbol = cx.findOrCreateSymbol(cx.intern(*defaultName));
  cx.currentModule = saved;
  scanTarget(cx);
  scanSubsystemVersionBase(cx);
  applyTargetDefaults(cx);
  applyStackOption(cx);
}

} // namespace cvx::link
