// cvxres: lists and reads the resources of a compiled resource file or an executable image,
// writes a compiled resource file from a script, and edits icon, cursor and bitmap files.
//   cvxres list FILE        one line per row (value, tab, name), then "status N"
//   cvxres read FILE TYPE NUMBER  "offset OFF size N", then for a string table "ID<tab>TEXT" per
//                           string, for a menu, dialog or version resource its lines in the
//                           script's form; exit 1 when the resource is not found or damaged
//   cvxres extract FILE TYPE NUMBER OUT  writes a cursor (1), bitmap (2) or icon image (3) as a
//                           .cur, .bmp or .ico file
//   cvxres gen OUT SCRIPT   one resource operation per script line; errors print
//                           "error CODE: TEXT"; exit 2 for a malformed script, 1 when an
//                           operation was refused (OUT is then left as it was)
//   cvxres stamp FILE KEY VALUE  replaces the first version string's value in place; prints 1 or 0
//   cvxres image OP ...     the image editor's operations on files (see imageCommands.h)
#include "cvxrtool/core/resImageReaders.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resStringTableReader.h"
#include "cvxrtool/core/resVersionInfo.h"
#include "cvxrtool/tool/genScript.h"
#include "cvxrtool/tool/imageCommands.h"
#include "cvxrtool/tool/resourcePrinters.h"
#include "cvxrtool/tool/toolFiles.h"
#include "platform/lockableFile.h"
#include "platform/textEncoding.h"
#include "platform/toolMain.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace cvx::rtool;

int listCommand(const std::string& fileName) {
  ResListing listing = listResourceFile(cvx::platform::utf8ToUtf16(fileName),
                                        [](std::u16string_view path) { return readToolFile(path); });
  for (std::size_t row = 0; row < listing.values.size(); ++row)
    std::cout << listing.values[row] << '\t' << cvx::platform::utf16ToUtf8(listing.names[row]) << '\n';
  std::cout << "status " << listing.status << '\n';
  return exitOk;
}

struct LocatedResource {
  std::vector<std::uint8_t> file;
  ResLocation at;
  std::span<const std::uint8_t> data() const { return std::span(file).subspan(at.dataOffset, at.dataSize); }
};

// Lists the file as the readers do, then finds the resource with the locator of its kind.
std::optional<LocatedResource> locate(const std::string& fileName, const std::string& typeText,
                                      const std::string& numberText, std::int64_t& type, int& status) {
  std::optional<std::int64_t> typeNumber = scriptNumber({false, cvx::platform::utf8ToUtf16(typeText)});
  std::optional<std::int64_t> number = scriptNumber({false, cvx::platform::utf8ToUtf16(numberText)});
  status = exitMalformed;
  if (!typeNumber || !number || *typeNumber < 0 || *typeNumber > 0xFFFF || *number < 0) return std::nullopt;
  type = *typeNumber;
  std::u16string name = cvx::platform::utf8ToUtf16(fileName);
  std::optional<std::vector<std::uint8_t>> file;
  ResListing listing =
      listResourceFile(name, [&](std::u16string_view path) { return file = readToolFile(path); });
  std::optional<ResLocation> at;
  ResFileKind kind = classifyResourceFileName(name);
  auto typeField = static_cast<std::uint16_t>(*typeNumber);
  auto numberField = static_cast<std::uint32_t>(*number);
  if (file && kind == ResFileKind::resFile) at = locateResEntry(*file, typeField, numberField);
  if (file && kind == ResFileKind::image) at = locateImageResource(*file, typeField, numberField);
  status = exitFailed;
  if (!at) {
    std::cout << "error: resource " << *typeNumber << " " << *number << " not found (status "
              << listing.status << ")\n";
    return std::nullopt;
  }
  return LocatedResource{std::move(*file), *at};
}

int readCommand(const std::string& fileName, const std::string& typeText, const std::string& numberText) {
  std::int64_t type = 0;
  int status = exitOk;
  std::optional<LocatedResource> resource = locate(fileName, typeText, numberText, type, status);
  if (!resource) return status;
  std::cout << "offset " << resource->at.dataOffset << " size " << resource->at.dataSize << '\n';
  std::optional<std::int64_t> number = scriptNumber({false, cvx::platform::utf8ToUtf16(numberText)});
  bool printed = printResource(std::cout, type, static_cast<std::uint32_t>(*number), resource->data());
  return printed ? exitOk : exitFailed;
}

int extractCommand(const std::string& fileName, const std::string& typeText, const std::string& numberText,
                   const std::string& outName) {
  std::int64_t type = 0;
  int status = exitOk;
  std::optional<LocatedResource> resource = locate(fileName, typeText, numberText, type, status);
  if (!resource) return status;
  std::optional<std::vector<std::uint8_t>> image = type == 1   ? res_get_cursor(resource->data())
                                                   : type == 2 ? res_get_bitmap(resource->data())
                                                   : type == 3 ? res_get_icon(resource->data())
                                                               : std::nullopt;
  if (!image) {
    std::cout << "error: resource " << type << " " << numberText << " is not a readable image\n";
    return exitFailed;
  }
  if (!writeToolFile(outName, *image)) {
    std::cout << "error: cannot write " << outName << '\n';
    return exitFailed;
  }
  return exitOk;
}

int stampCommand(const std::string& fileName, const std::string& key, const std::string& value) {
  std::optional<std::vector<std::uint8_t>> file = readToolFile(cvx::platform::utf8ToUtf16(fileName));
  bool replaced =
      file && update_timeinfo(*file, cvx::platform::utf8ToUtf16(key), cvx::platform::utf8ToUtf16(value));
  if (replaced && !writeToolFile(fileName, *file)) {
    std::cout << "error 6005: update_timeinfo: Cannot write file " << fileName << '\n';
    return exitFailed;
  }
  std::cout << (replaced ? 1 : 0) << '\n';
  return exitOk;
}

int genCommand(const std::string& outName, const std::string& scriptName) {
  std::string reason;
  std::optional<std::vector<std::uint8_t>> script =
      readToolFile(cvx::platform::utf8ToUtf16(scriptName), &reason);
  if (!script) {
    std::cout << "error: cannot read " << scriptName << ": " << reason << '\n';
    return exitFailed;
  }
  // A script that asks for nothing is a mistake (a file cut off or never written), not a file.
  if (script->empty()) {
    std::cout << "error: " << scriptName << ": the script is empty\n";
    return exitMalformed;
  }
  if (cvx::platform::isReadOnlyFile(outName)) {
    std::cout << "error 6005: begin_resgen: RES file is read-only\n";
    return exitFailed;
  }
  ResFileWriter out;
  ScriptRunner runner(out);
  std::istringstream lines(std::string(script->begin(), script->end()));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::optional<std::vector<ScriptWord>> words = splitScriptLine(line);
    if (!words || !runner.run(*words)) {
      std::cout << "error: " << scriptName << " line " << number << ": malformed or unsupported line\n";
      return exitMalformed;
    }
  }
  if (!runner.finished()) {
    std::cout << "error: " << scriptName << ": a menu, dialog or version block has no end line\n";
    return exitMalformed;
  }
  // A file without the refused resources would link as if nothing were missing.
  if (runner.refusals() > 0) {
    std::cout << "error: " << scriptName << ": " << runner.refusals() << " operation"
              << (runner.refusals() == 1 ? " was" : "s were") << " refused; " << outName
              << " is not written\n";
    return exitFailed;
  }
  if (!writeToolFile(outName, out.finish())) {
    std::cout << "error 6005: end_resgen: Cannot write file " << outName << '\n';
    return exitFailed;
  }
  return exitOk;
}

int usage() {
  std::cerr << "usage: cvxres list FILE\n"
               "       cvxres read FILE TYPE NUMBER\n"
               "       cvxres extract FILE TYPE NUMBER OUT\n"
               "       cvxres gen OUT SCRIPT\n"
               "       cvxres stamp FILE KEY VALUE\n"
               "       cvxres image info FILE\n"
               "       cvxres image read-ico|read-cur|read-bmp FILE\n"
               "       cvxres image write-ico|write-cur|write-bmp TEXT OUT\n"
               "       cvxres image fill FILE X Y INDEX OUT\n";
  return exitMalformed;
}

int runCommand(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "list") return listCommand(args[1]);
  if (args.size() == 4 && args[0] == "read") return readCommand(args[1], args[2], args[3]);
  if (args.size() == 5 && args[0] == "extract") return extractCommand(args[1], args[2], args[3], args[4]);
  if (args.size() == 3 && args[0] == "gen") return genCommand(args[1], args[2]);
  if (args.size() == 4 && args[0] == "stamp") return stampCommand(args[1], args[2], args[3]);
  if (args.size() >= 2 && args[0] == "image") {
    std::optional<int> status = imageCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    if (status) return *status;
  }
  return usage();
}

} // namespace

int main(int argc, char** argv) {
  return cvx::platform::runTool("cvxres", exitFailed,
                                [&] { return runCommand(std::vector<std::string>(argv + 1, argv + argc)); });
}
