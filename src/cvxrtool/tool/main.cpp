// cvxres: lists the resources of a compiled resource file or an executable image, and writes a
// compiled resource file from a script.
//   cvxres list FILE        one line per row (value, tab, name), then "status N"
//   cvxres read FILE TYPE NUMBER  "offset OFF size N", then for a string table "ID<tab>TEXT"
//                           per string; exit 1 when the resource is not found
//   cvxres gen OUT SCRIPT   one resource operation per script line; errors print
//                           "error CODE: TEXT"; exit 2 for a malformed script
#include "cvxrtool/core/resFileGenerators.h"
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resMenuWriter.h"
#include "cvxrtool/core/resStringTableReader.h"
#include "cvxrtool/tool/resScript.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace cvx::rtool;

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitMalformed = 2;

std::optional<std::vector<std::uint8_t>> readFile(std::u16string_view name) {
  try {
    return cvx::platform::readWholeFile(cvx::platform::utf16ToUtf8(name));
  } catch (const cvx::platform::fileError&) {
    return std::nullopt;
  }
}

int listCommand(const std::string& fileName) {
  ResListing listing = listResourceFile(cvx::platform::utf8ToUtf16(fileName), readFile);
  for (std::size_t row = 0; row < listing.values.size(); ++row)
    std::cout << listing.values[row] << '\t' << cvx::platform::utf16ToUtf8(listing.names[row]) << '\n';
  std::cout << "status " << listing.status << '\n';
  return exitOk;
}

int readCommand(const std::string& fileName, const std::string& typeText, const std::string& numberText) {
  std::optional<std::int64_t> type = scriptNumber({false, cvx::platform::utf8ToUtf16(typeText)});
  std::optional<std::int64_t> number = scriptNumber({false, cvx::platform::utf8ToUtf16(numberText)});
  if (!type || !number || *type < 0 || *type > 0xFFFF || *number < 0) return exitMalformed;
  std::u16string name = cvx::platform::utf8ToUtf16(fileName);
  std::optional<std::vector<std::uint8_t>> file;
  ResListing listing =
      listResourceFile(name, [&](std::u16string_view path) { return file = readFile(path); });
  std::optional<ResLocation> at;
  ResFileKind kind = classifyResourceFileName(name);
  if (file && kind == ResFileKind::resFile)
    at = locateResEntry(*file, static_cast<std::uint16_t>(*type), static_cast<std::uint32_t>(*number));
  if (file && kind == ResFileKind::image)
    at = locateImageResource(*file, static_cast<std::uint16_t>(*type), static_cast<std::uint32_t>(*number));
  if (!at) {
    std::cout << "error: resource " << *type << " " << *number << " not found (status " << listing.status
              << ")\n";
    return exitFailed;
  }
  std::cout << "offset " << at->dataOffset << " size " << at->dataSize << '\n';
  constexpr std::int64_t stringTableType = 6;
  if (*type == stringTableType) {
    std::span<const std::uint8_t> data(file->data() + at->dataOffset, at->dataSize);
    std::optional<std::vector<ResString>> strings = res_get_str(data, static_cast<std::uint32_t>(*number));
    if (!strings) {
      std::cout << "error: string table " << *number << " is damaged\n";
      return exitFailed;
    }
    for (const ResString& string : *strings)
      std::cout << string.id << '\t' << cvx::platform::utf16ToUtf8(string.text) << '\n';
  }
  return exitOk;
}

class ScriptRunner {
public:
  explicit ScriptRunner(ResFileWriter& out) : out_(out) {}
  // Runs one line; false when it is malformed.
  bool run(const std::vector<ScriptWord>& words);

private:
  ResFileWriter& out_;

  void report(const std::optional<ResGenError>& error) {
    if (error) std::cout << "error " << error->code << ": " << error->text << '\n';
  }
  bool strings(const std::vector<ScriptWord>& words);
  bool accel(const std::vector<ScriptWord>& words);
  bool menuLine(const std::vector<ScriptWord>& words);
  bool fileLine(const std::vector<ScriptWord>& words);

  // The menu between "menu" and "endmenu".
  bool inMenu_ = false;
  std::int64_t menuId_ = 0;
  std::u16string menuName_;
  std::vector<ResMenuItem> menuItems_;

public:
  // False when a menu is still open at the end of the script.
  bool finished() const { return !inMenu_; }
};

// The level an item of the given depth joins: depth 0 is the top level, and each deeper level is
// the sub-item list of the last item one level up, which must be a text item.
std::vector<ResMenuItem>* menuLevel(std::vector<ResMenuItem>& top, std::int64_t depth) {
  std::vector<ResMenuItem>* level = &top;
  for (std::int64_t d = 0; d < depth; ++d) {
    if (level->empty() || level->back().separator) return nullptr;
    level = &level->back().subItems;
  }
  return level;
}

// "icon FILE ID "name"", "bitmap FILE ID "name"", "typelib FILE" and "addres FILE".
bool ScriptRunner::fileLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  bool named = command == u"icon" || command == u"cursor" || command == u"bitmap";
  if (words.size() != (named ? 4u : 2u) || (named && !words[3].quoted)) return false;
  std::optional<std::int64_t> id = named ? scriptNumber(words[2]) : std::int64_t{0};
  if (!id) return false;
  std::string operation = command == u"icon"      ? "gen_icon"
                          : command == u"cursor"  ? "gen_cursor"
                          : command == u"bitmap"  ? "gen_bitmap"
                          : command == u"typelib" ? "gen_typelibinfo"
                                                  : "add_ResFile";
  std::optional<std::vector<std::uint8_t>> file = readFile(words[1].text);
  if (!file) {
    report(ResGenError{6005, operation + ": Cannot read " + cvx::platform::utf16ToUtf8(words[1].text)});
    return true;
  }
  if (command == u"icon") report(gen_icon(out_, *file, *id, words[3].text));
  if (command == u"cursor") report(gen_cursor(out_, *file, *id, words[3].text));
  if (command == u"bitmap") report(gen_bitmap(out_, *file, *id, words[3].text));
  if (command == u"typelib") gen_typelibinfo(out_, *file);
  if (command == u"addres") report(add_ResFile(out_, *file));
  return true;
}

bool ScriptRunner::menuLine(const std::vector<ScriptWord>& words) {
  const std::u16string& command = words[0].text;
  if (command == u"endmenu") {
    if (words.size() != 1) return false;
    inMenu_ = false;
    report(gen_menu(out_, menuId_, menuName_, menuItems_));
    return true;
  }
  std::optional<std::int64_t> depth = words.size() >= 2 ? scriptNumber(words[1]) : std::nullopt;
  if (!depth || *depth < 0) return false;
  std::vector<ResMenuItem>* level = menuLevel(menuItems_, *depth);
  if (!level) return false;
  ResMenuItem item;
  if (command == u"separator" && words.size() == 2) {
    item.separator = true;
  } else if (command == u"item" && words.size() == 6 && words[3].quoted) {
    std::optional<std::int64_t> id = scriptNumber(words[2]);
    std::optional<std::int64_t> enabled = scriptNumber(words[4]);
    std::optional<std::int64_t> flags = scriptNumber(words[5]);
    if (!id || !enabled || !flags || *flags < 0) return false;
    item.id = *id;
    item.text = words[3].text;
    item.enabled = *enabled != 0;
    item.flags = static_cast<std::uint32_t>(*flags);
  } else {
    return false;
  }
  level->push_back(std::move(item));
  return true;
}

bool ScriptRunner::strings(const std::vector<ScriptWord>& words) {
  if (words.size() < 3 || (words.size() - 1) % 2 != 0) return false;
  std::vector<ResString> list;
  for (std::size_t i = 1; i < words.size(); i += 2) {
    std::optional<std::int64_t> id = scriptNumber(words[i]);
    if (!id || !words[i + 1].quoted) return false;
    list.push_back({*id, words[i + 1].text});
  }
  report(gen_strings(out_, std::move(list)));
  return true;
}

bool ScriptRunner::accel(const std::vector<ScriptWord>& words) {
  if (words.size() < 5 || (words.size() - 2) % 3 != 0) return false;
  std::optional<std::int64_t> id = scriptNumber(words[1]);
  if (!id) return false;
  std::vector<ResAccelerator> list;
  for (std::size_t i = 2; i < words.size(); i += 3) {
    std::optional<std::int64_t> flags = scriptNumber(words[i]);
    std::optional<std::int64_t> key = scriptNumber(words[i + 1]);
    std::optional<std::int64_t> command = scriptNumber(words[i + 2]);
    if (!flags || !key || !command || *flags < 0) return false;
    list.push_back({static_cast<std::uint32_t>(*flags), *key, *command});
  }
  report(gen_accel(out_, *id, list));
  return true;
}

bool ScriptRunner::run(const std::vector<ScriptWord>& words) {
  if (words.empty()) return true;
  if (words[0].quoted) return false;
  const std::u16string& command = words[0].text;
  if (inMenu_) return menuLine(words);
  if (command == u"menu") {
    std::optional<std::int64_t> id = words.size() == 3 ? scriptNumber(words[1]) : std::nullopt;
    if (!id || !words[2].quoted) return false;
    inMenu_ = true;
    menuId_ = *id;
    menuName_ = words[2].text;
    menuItems_.clear();
    return true;
  }
  if (command == u"icon" || command == u"cursor" || command == u"bitmap" || command == u"typelib" ||
      command == u"addres")
    return fileLine(words);
  if (command == u"strings") return strings(words);
  if (command == u"accel") return accel(words);
  if (command == u"manifest") {
    if (words.size() != 2 || !words[1].quoted) return false;
    gen_manifestInfo(out_, cvx::platform::utf16ToUtf8(words[1].text));
    return true;
  }
  return false;
}

bool writeFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

int genCommand(const std::string& outName, const std::string& scriptName) {
  std::optional<std::vector<std::uint8_t>> script = readFile(cvx::platform::utf8ToUtf16(scriptName));
  if (!script) {
    std::cout << "error: cannot read " << scriptName << '\n';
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
    std::cout << "error: " << scriptName << ": menu without endmenu\n";
    return exitMalformed;
  }
  if (!writeFile(outName, out.finish())) {
    std::cout << "error 6005: end_resgen: Cannot write file " << outName << '\n';
    return exitFailed;
  }
  return exitOk;
}

int usage() {
  std::cerr << "usage: cvxres list FILE\n       cvxres read FILE TYPE NUMBER\n       cvxres gen OUT SCRIPT\n";
  return exitMalformed;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "list") return listCommand(args[1]);
  if (args.size() == 4 && args[0] == "read") return readCommand(args[1], args[2], args[3]);
  if (args.size() == 3 && args[0] == "gen") return genCommand(args[1], args[2]);
  return usage();
}
