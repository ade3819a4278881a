// Reading the input list: every argument that is not an option (or is -I with a file name) and
// is neither a module-definition nor a resource file is loaded once; a name met again, in other
// letter case or through another path to the same file, draws warning 2564.
#include "cvxlink/driver/linkDriver.h"
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/driver/linkSteps.h"
#include "platform/fullPath.h"

#include <unordered_map>

namespace cvx::link {

namespace {

std::string upperKey(std::string_view name) {
  std::string key(baseFileName(name));
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

struct InputRecord {
  std::string name;
  std::optional<std::string> fullPath;
  bool fullPathComputed = false;
};

class InputNameSet {
public:
  // True when the name was seen before (same text ignoring case, or same full path).
  bool isDuplicate(const std::string& name) {
    auto& group = groups_[upperKey(name)];
    for (InputRecord& record : group)
      if (sameIgnoringCase(record.name, name)) return true;
    InputRecord fresh{name, platform::fullPathName(name), true};
    if (fresh.fullPath)
      for (InputRecord& record : group) {
        if (!record.fullPathComputed) {
          record.fullPath = platform::fullPathName(record.name);
          record.fullPathComputed = true;
        }
        if (record.fullPath && *record.fullPath == *fresh.fullPath) return true;
      }
    group.push_back(std::move(fresh));
    return false;
  }

private:
  std::unordered_map<std::string, std::vector<InputRecord>> groups_;
};

} // namespace

std::string_view baseFileName(std::string_view fileName) {
  std::size_t cut = fileName.find_last_of("/:\\");
  return cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
}

bool hasExtension(std::string_view extension, std::string_view fileName) {
  std::string_view base = baseFileName(fileName);
  std::size_t dot = base.rfind('.');
  std::string_view actual = dot == std::string_view::npos ? std::string_view() : base.substr(dot);
  return sameIgnoringCase(actual, extension);
}

void readInputs(LinkContext& cx) {
  InputNameSet seen;
  for (const std::string& argument : cx.arguments) {
    bool oldStyleLibrary = false;
    std::string name = argument;
    if (!argument.empty() && argument[0] == '-') {
      if (argument.size() < 2 || argument[1] != 'I') continue;
      name = argument.substr(2);
      oldStyleLibrary = true;
    } else if (hasExtension(".res", argument) || hasExtension(".def", argument)) {
      continue;
    }
    if (seen.isDuplicate(name)) {
      warning(cx, 2564, {name});
      continue;
    }
    pollInterrupt(cx);
    loadInput(cx, name, oldStyleLibrary);
  }
}

} // namespace cvx::link
