// The unit-name checks: which units and namespaces a new scope is compared with, the namespace
// rule (a scope clashes with a declared namespace that continues the scope's own namespace with
// the scope's name), and the c221 report.
#include "cvxc/Semantics/conflictChecker.h"

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::conflictChecker {

namespace {

// The downcast relies on the object behind every eClassDeclaration here being an
// eClassDeclarationScope. A non-null construction expression is what lets a class and an interface
// of the same name coexist in the checks below.
bool hasConstructionInterface(eClassDeclaration* declaration) {
  auto* scope = static_cast<eTree::eClassDeclarationScope*>(declaration);
  return scope->constructionExpr() != nullptr;
}

// The first of the scopes homonymous with `scope` that passes `accept`.
template <class Enumerate, class Accept>
std::optional<cursor> firstHomonym(eScope* scope, Enumerate enumerate, Accept accept) {
  std::optional<cursor> found;
  // The callback returns true to go on and false to stop, so the search ends at the first accepted
  // homonym. The enumerators are asked by name only, which is why the namespace is compared here
  // as well.
  enumerate([&](auto* other) {
    if (!isHomonymousScopes(scope, other) || !accept(other)) return true;
    found = other->_getCursor();
    return false;
  });
  return found;
}

} // namespace

bool isHomonymousScopes(eScope* a, eScope* b) {
  return a->name() == b->name() && eTree::isEqualNamespacePath(a->eNamespace(), b->eNamespace());
}

// The result is a view into the items of `list`, not a copy, so it must not outlive them. With
// prefix a\b and list a\b\c it is c; equal paths give an empty path, which is still a match and
// differs from none.
std::optional<namespacePath> _isNamespacePrefix(const namespacePath& prefix, const namespacePath& list) {
  // This test must come first: it keeps the loop from indexing past the end of `list` and the
  // unsigned subtraction below from wrapping.
  if (prefix.size() > list.size()) return std::nullopt;
  for (std::uint32_t i = 0; i < prefix.size(); ++i)
    if (prefix[i]->name.symbol != list[i]->name.symbol) return std::nullopt;
  return namespacePath{list.items + prefix.size(), list.size() - prefix.size()};
}

std::optional<cursor> _ifScopeUnitNamespaceConflict(eScope* scope, eCompilationUnit* unit) {
  const namespacePath own = scope->eNamespace();
  // A scope outside any namespace has no path to continue, so it never clashes with a namespace. A
  // scope c in a\b clashes when a\b\c is declared.
  if (own.empty()) return std::nullopt;
  return unit->_namespaceContinuing(own, scope->name());
}

// Classes are tried first, then interfaces, then namespaces, and the first hit is the one
// reported. Nothing skips the declaration itself, so it must not yet be among the classes the unit
// enumerates.
std::optional<cursor> _ifClassUnitNamesConflict(eClassDeclaration* declaration, eCompilationUnit* unit) {
  const auto always = [](auto*) { return true; };
  const eTree::eSymbol name = declaration->name();
  if (auto found = firstHomonym(
          declaration, [&](auto receive) { unit->_getNamedClassDeclaration_nd(name, receive); }, always))
    return found;
  // A class with a construction interface shares its name with that interface, so interfaces are
  // left out here; checkClassAndInterfaceConflicts can tell the construction interface from the
  // others.
  if (!hasConstructionInterface(declaration)) {
    if (auto found = firstHomonym(
            declaration, [&](auto receive) { unit->_getNamedInterfaceDefinition_nd(name, receive); }, always))
      return found;
  }
  return _ifScopeUnitNamespaceConflict(declaration, unit);
}

std::optional<cursor> _ifInterfaceUnitNamesConflict(eInterfaceDefinition* interface, eCompilationUnit* unit) {
  const eTree::eSymbol name = interface->name();
  // Mirrors the class check: a homonymous class with a construction interface is passed over and
  // the search goes on to the next class.
  if (auto found = firstHomonym(
          interface, [&](auto receive) { unit->_getNamedClassDeclaration_nd(name, receive); },
          [](eClassDeclaration* other) { return !hasConstructionInterface(other); }))
    return found;
  if (auto found = firstHomonym(
          interface, [&](auto receive) { unit->_getNamedInterfaceDefinition_nd(name, receive); },
          [](auto*) { return true; }))
    return found;
  return _ifScopeUnitNamespaceConflict(interface, unit);
}

// An implementation is compared with the delayed implementations alone. A declaration of the same
// name is no clash, and namespaces are not consulted.
std::optional<cursor> _ifImplementUnitNamesConflict(eClassImplementation* implementation,
                                                    eCompilationUnit* unit) {
  return firstHomonym(
      implementation,
      [&](auto receive) { unit->_getNamedDelayedClassImplementation_nd(implementation->name(), receive); },
      [](auto*) { return true; });
}

void reportScopeNameConflict(eScope* scope, const cursor& seeAlso) {
  const eTree::eScopeSupport* support = scope->_scopeSupport();
  // The error comes first so that the "See also" follows the message it belongs to. A scope
  // without scope support has no qualified name to give and falls back to its own message text.
  messageMgr::errorAndContinue(
      scope->_getCursor(),
      message::duplicatedscopeornamespace(support ? support->nameWithNamespace() : scope->_message()));
  messageMgr::seeAlso(seeAlso);
}

namespace {
bool check(eScope* scope, const std::optional<cursor>& clash) {
  if (!clash) return true;
  reportScopeNameConflict(scope, *clash);
  return false;
}
} // namespace

bool checkClassUnitNamesConflict(eClassDeclaration* declaration, eCompilationUnit* unit) {
  return check(declaration, _ifClassUnitNamesConflict(declaration, unit));
}

bool checkInterfaceUnitNamesConflict(eInterfaceDefinition* interface, eCompilationUnit* unit) {
  return check(interface, _ifInterfaceUnitNamesConflict(interface, unit));
}

bool checkImplementUnitNamesConflict(eClassImplementation* implementation, eCompilationUnit* unit) {
  return check(implementation, _ifImplementUnitNamesConflict(implementation, unit));
}

// The construction interface is recognised by pointer, so passing null exempts no interface. The
// callback keeps returning true, which gives one error per clashing interface, and the result is
// true whether or not something was reported.
bool checkClassAndInterfaceConflicts(eClassDeclaration* declaration, eInterfaceDefinition* construction,
                                     eCompilationUnit* unit) {
  unit->_getNamedInterfaceDefinition_nd(declaration->name(), [&](eInterfaceDefinition* other) {
    if (other != construction && isHomonymousScopes(declaration, other))
      reportScopeNameConflict(declaration, other->_getCursor());
    return true;
  });
  return true;
}

} // namespace cvx::compiler::conflictChecker
