/*
 * Builds the C++ and file spellings of a scope's name from the same namespace levels, scope name
 * and kind word. The qualified C++ name is namespaceText followed by shortScopeName, while
 * headerFileName appends its pieces to one string reserved in advance. No state is kept between
 * calls.
 */
#include "cvxc/cvx2c/headerNames.h"

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

std::u16string_view kindWord(bool isInterface) {
  return isInterface ? u"interface" : u"class";
}

} // namespace

std::u16string namespaceText(const std::vector<std::u16string>& namespaces, std::u16string_view separator) {
  std::u16string text;
  // The last level gets a separator too, so a name can follow directly, and an empty list adds
  // nothing.
  for (const std::u16string& level : namespaces) {
    text += level;
    text += separator;
  }
  return text;
}

std::u16string shortScopeName(std::u16string_view name, bool isInterface) {
  std::u16string text(name);
  text += u'_';
  text += kindWord(isInterface);
  return text;
}

std::u16string longScopeName(const std::vector<std::u16string>& namespaces, std::u16string_view name,
                             bool isInterface) {
  return namespaceText(namespaces, u"::") + shortScopeName(name, isInterface);
}

std::u16string_view sourceFileNamePart(std::u16string_view sourceFileName) {
  // The result views the caller's text and must not outlive it; "c:shape.pro" gives "shape.pro".
  const std::size_t cut = sourceFileName.find_last_of(u"\\/:");
  return cut == std::u16string_view::npos ? sourceFileName : sourceFileName.substr(cut + 1);
}

std::u16string headerFileName(std::u16string_view directory, std::u16string_view sourceFileName,
                              const std::vector<std::u16string>& namespaces, std::u16string_view scopeName,
                              bool isInterface) {
  const std::u16string_view sourcePart = sourceFileNamePart(sourceFileName);
  // The 16 covers the longest ending, ".interface.hpp" with 14 units; a longer ending would need
  // more here to avoid regrowth.
  std::size_t size = directory.size() + 1 + sourcePart.size() + 1 + scopeName.size() + 16;
  for (const std::u16string& level : namespaces) size += level.size() + 1;
  std::u16string name;
  name.reserve(size); // built without growing
  name += directory;
  if (!directory.empty()) name += u'\\';
  name += sourcePart;
  name += u'.';
  for (const std::u16string& level : namespaces) {
    name += level;
    name += u'$';
  }
  name += scopeName;
  name += u'.';
  name += kindWord(isInterface);
  name += u".hpp"sv;
  return name;
}

} // namespace cvx::compiler::cvx2c
