// Name arithmetic for the file routines: a name splits into its root (drive, root backslash or
// network prefix) and components, which are then joined back with single backslashes.
#include "cvxc/Support/fileRoutines/fileNameOps.h"

#include "platform/textCase.h"

#include <vector>

namespace cvx::compiler::fileNameOps {

namespace {

bool isSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

bool isLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

struct splitName {
  std::u16string root; // "", "\", "C:", "C:\" or "\\"
  std::vector<std::u16string> components;
  bool rooted() const { return !root.empty() && isSeparator(root.back()); }
};

splitName split(std::u16string_view name) {
  splitName result;
  std::size_t at = 0;
  if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
    result.root = u"\\\\";
    at = 2;
  } else {
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == u':') {
      result.root = name.substr(0, 2);
      at = 2;
    }
    if (at < name.size() && isSeparator(name[at])) {
      result.root += u'\\';
      ++at;
    }
  }
  while (at < name.size()) {
    std::size_t end = at;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::u16string_view part = name.substr(at, end - at);
    if (part == u"..") {
      if (!result.components.empty() && result.components.back() != u"..") {
        result.components.pop_back();
      } else if (result.root.empty()) {
        result.components.emplace_back(part);
      }
    } else if (!part.empty() && part != u".") {
      result.components.emplace_back(part);
    }
    at = end + 1;
  }
  return result;
}

std::u16string join(const splitName& s) {
  std::u16string text = s.root;
  for (std::size_t i = 0; i < s.components.size(); ++i) {
    if (i > 0) text += u'\\';
    text += s.components[i];
  }
  return text;
}

} // namespace

std::u16string normalizePath(std::u16string_view name) {
  return join(split(name));
}

std::u16string joinPath(std::u16string_view directory, std::u16string_view name) {
  if (directory.empty()) return normalizePath(name);
  const splitName rootOfName = split(name);
  if (!rootOfName.root.empty()) {
    // A name with its own root does not go below the directory: one with a drive or a network
    // prefix stands alone, one rooted without a drive ("\x.cvh", or "/x.cvh" as written on a POSIX
    // host) lies on the directory's drive.
    if (rootOfName.root != u"\\") return join(rootOfName);
    const splitName rootOfDirectory = split(directory);
    const bool drive = rootOfDirectory.root.size() >= 2 && rootOfDirectory.root[1] == u':';
    return normalizePath((drive ? rootOfDirectory.root.substr(0, 2) : std::u16string()) +
                         std::u16string(name));
  }
  std::u16string joined(directory);
  joined += u'\\';
  joined += name;
  return normalizePath(joined);
}

std::u16string reducePath(std::u16string_view fullName, std::u16string_view directory) {
  const splitName full = split(fullName);
  const splitName base = split(directory);
  // A network name's share is part of its volume.
  const std::size_t volumeComponents = full.root == u"\\\\" ? 2 : 0;
  if (!platform::equalIgnoringCase(full.root, base.root) || full.components.size() < volumeComponents ||
      base.components.size() < volumeComponents) {
    return join(full);
  }
  std::size_t common = 0;
  while (common < full.components.size() && common < base.components.size() &&
         platform::equalIgnoringCase(full.components[common], base.components[common])) {
    ++common;
  }
  if (common < volumeComponents) return join(full);
  std::u16string text;
  for (std::size_t i = common; i < base.components.size(); ++i) text += u"..\\";
  for (std::size_t i = common; i < full.components.size(); ++i) {
    if (i > common) text += u'\\';
    text += full.components[i];
  }
  return text;
}

std::u16string nameWithExtension(std::u16string_view name) {
  const std::size_t cut = name.find_last_of(u"\\/:");
  return std::u16string(cut == std::u16string_view::npos ? name : name.substr(cut + 1));
}

std::u16string nameWithoutExtension(std::u16string_view name) {
  std::u16string text = nameWithExtension(name);
  const std::size_t dot = text.rfind(u'.');
  if (dot != std::u16string::npos) text.resize(dot);
  return text;
}

} // namespace cvx::compiler::fileNameOps
