/*
 * Builds the names of scope files and of the all-scopes table, and places them in a directory.
 * _getScopeFileName replaces the separators, has the kind text and type parameter count worked in
 * by _mangleScopeFileName, and adds the directory last.
 */
#include "cvxc/browseInfoSerialize/browseRecord/scopeFileNames.h"

#include "cvxc/Support/decimalText.h"
#include "platform/paths.h"

namespace cvx::compiler::browseInfoSerialize {

namespace {

std::u16string inDirectory(const std::u16string& directory, const std::u16string& fileName) {
  // Without this, an empty directory would put a backslash in front of the name.
  if (directory.empty()) return fileName;
  if (platform::isPathSeparator(directory.back())) return directory + fileName;
  return directory + u"\\" + fileName;
}

} // namespace

std::u16string _scopeKind2kindCoded(std::uint8_t scopeKind) {
  switch (scopeKind) {
  case interfaceScope:
    return u"i";
  case classDeclarationScope:
    return u"cl";
  case classImplementationScope:
    return u"cvx";
  default:
    return u"unknown";
  }
}

std::u16string _mangleScopeFileName(const std::u16string& name, const std::u16string& kindText,
                                    std::uint32_t typeParameterCount) {
  // "Pair{K,V}" with 2 type parameters and "cl" becomes "Pair_$2_cl.Scope"; with a count of 0 the
  // braces stay in the name.
  std::size_t brace = name.find(u'{');
  if (typeParameterCount > 0 && brace != std::u16string::npos)
    return name.substr(0, brace) + u"_$" + decimalText(typeParameterCount) + u"_" + kindText + u".Scope";
  return name + u"_" + kindText + u".Scope";
}

std::u16string _getScopeFileName(const std::u16string& scopeName, std::uint32_t typeParameterCount,
                                 std::uint8_t scopeKind, const std::u16string& directory) {
  std::u16string replaced = scopeName;
  // Done before the directory is joined, so the directory's own backslashes survive.
  for (char16_t& c : replaced)
    if (c == u'\\') c = u'$';
  return inDirectory(directory,
                     _mangleScopeFileName(replaced, _scopeKind2kindCoded(scopeKind), typeParameterCount));
}

std::u16string _getScopeInfoFileName(const std::u16string& directory) {
  return inDirectory(directory, u"timeAndFingerPrint.ScopeInfo");
}

std::u16string fileBaseName(const std::u16string& fileName) {
  std::u16string name = platform::fileNamePart(fileName);
  // Only the last dot counts: "a.b.Scope" gives "a.b".
  std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

} // namespace cvx::compiler::browseInfoSerialize
