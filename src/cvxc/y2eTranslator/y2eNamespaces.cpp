// Namespace declarations: the declared path becomes the current namespace of the units that
// follow in the same list and is registered in the unit; after a chosen conditional branch the
// structure check asks the next unit to declare the namespace the branch ended in. Paths live in
// the run region, like the scopes that carry them.
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTools.h"

#include <vector>

namespace cvx::compiler::y2eTranslator {

namespace {

const eTree::eNamespaceName* rootName(const cursor& at) {
  return eTree::mk_eNamespaceName(at, eTree::eName{rootNamespaceSymbol(), u"\\"});
}

// The names in order; a last name "\" is dropped.
std::vector<const eTree::eNamespaceName*> _translateNamespace3(yList<yName> names) {
  std::vector<const eTree::eNamespaceName*> path;
  for (const yName* name : names) path.push_back(_translateNamespaceName(name));
  if (!path.empty() && path.back()->name.symbol == rootNamespaceSymbol()) path.pop_back();
  return path;
}

// The written path as a full path from the root.
namespacePath validatedPath(yList<yName> names) {
  std::vector<const eTree::eNamespaceName*> path;
  if (names.empty()) {
    path.push_back(rootName(basicTypes::_createPredefinedCursor()));
  } else if (names.front()->symbol != rootNamespaceSymbol()) {
    path.push_back(rootName(names.front()->cursor));
  }
  for (const yName* name : names) path.push_back(_translateNamespaceName(name));
  return eTree::mkList<eTree::eNamespaceName>(std::span<const eTree::eNamespaceName* const>(path));
}

// The text of a path for messages, without its root name.
std::u16string namespaceText(const namespacePath& path) {
  std::u16string text;
  for (const eTree::eNamespaceName* name : path) {
    if (name->name.symbol == rootNamespaceSymbol()) continue;
    if (!text.empty()) text += u'\\';
    text += name->name.text;
  }
  return text;
}

} // namespace

void translateNamespaceDeclaration(const cursor& at, yList<yName> names, eCompilationUnit* unit) {
  (void)at;
  eTree::regionGuard inRun(eTree::runRegion());
  std::vector<const eTree::eNamespaceName*> path;
  if (names.size() == 1 && names.front()->symbol == rootNamespaceSymbol()) {
    path.push_back(rootName(names.front()->cursor));
  } else {
    const std::vector<const eTree::eNamespaceName*> written = _translateNamespace3(names);
    path.push_back(
        rootName(written.empty() ? basicTypes::_createPredefinedCursor() : written.front()->position));
    path.insert(path.end(), written.begin(), written.end());
  }
  const namespacePath declared =
      eTree::mkList<eTree::eNamespaceName>(std::span<const eTree::eNamespaceName* const>(path));
  state().currentnamespace_fv = declared;
  unit->addNamespace(declared);
}

void checkNamespaceStructure(const namespacePath& path, const yUnit* nextSignificantUnit) {
  const namespacePath current = state().currentnamespace_fv;
  if (eTree::isEqualNamespacePath(current, path) || !nextSignificantUnit) return;
  if (is<yUnit::namespacedeclaration>(nextSignificantUnit)) {
    eTree::regionGuard inRun(eTree::runRegion());
    if (eTree::isEqualNamespacePath(validatedPath(as<yUnit::namespacedeclaration>(nextSignificantUnit).path),
                                    current))
      return;
  }
  messageMgr::errorAndContinue(yTools::_getCursor_yUnit(nextSignificantUnit),
                               message::namespacedeclarationexpected(namespaceText(current)));
}

} // namespace cvx::compiler::y2eTranslator
