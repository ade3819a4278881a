// Condition scopes over the compilation unit: each question goes to the scope's name table or to
// the unit's silent scope look-up, with the root namespace as the only context.
#include "cvxc/eTree/calculate/unitConditionScopes.h"

#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::calculate {

using namespace eTree;

namespace {

// The namespaces a written scope name is read in: the root namespace alone.
const std::vector<namespacePath>& rootNamespaceList() {
  // Static because the array below stores its address and the returned list is handed out by
  // reference, so both must outlive the call.
  static const eNamespaceName root = [] {
    eNamespaceName name{};
    name.ntype = nodeType::eNamespaceName;
    name.position = basicTypes::_createPredefinedCursor();
    name.name = {runtime::InsertSymbol(u"\\"), u"\\"};
    return name;
  }();
  static const eNamespaceName* const items[] = {&root};
  static const std::vector<namespacePath> list{namespacePath{items, 1}};
  return list;
}

} // namespace

eCompilationUnit* unitConditionScopes::unit() const {
  // Asked anew on each call and not cached, so an object made without a unit follows the current
  // one. The result can be null, which the callers test before using it.
  return unit_ ? unit_ : eCompilationUnit::current();
}

const eMemberDeclaration* unitConditionScopes::lookUpInScope(eScope* scope, eSymbol name,
                                                             std::uint32_t arity) {
  // A null scope is accepted here and simply has no members; the other questions that take a
  // scope's support dereference the scope directly.
  eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support) return nullptr;
  const eMemberDeclaration* found = nullptr;
  // Returning false stops at the first member offered, while openedScopes returns true to see the
  // rest.
  support->_getMemberDeclaration_nd(name, arity, [&](const eMemberDeclaration* member) {
    found = member;
    return false;
  });
  return found;
}

eScope* unitConditionScopes::classDeclarationOf(eScope* implementation) {
  eCompilationUnit* u = unit();
  eScopeSupport* support = implementation->_scopeSupport();
  if (!u || !support) return nullptr;
  // The namespace of the implementation is passed along, so a class name written without a
  // qualification can be read relative to it.
  return u->_lookUpClass_silent(support->_getScopeExpr(), rootNamespaceList(), implementation->eNamespace());
}

eScope* unitConditionScopes::constructionInterfaceOf(eScope* classDeclaration) {
  eCompilationUnit* u = unit();
  // The cast gives null for a scope of another class, so such a scope is answered like a
  // declaration without a construction interface.
  auto* declaration = dynamic_cast<eClassDeclarationScope*>(classDeclaration);
  if (!u || !declaration || !declaration->constructionExpr()) return nullptr;
  return u->_lookUpInterface_silent(declaration->constructionExpr(), rootNamespaceList(),
                                    declaration->eNamespace());
}

eScope* unitConditionScopes::builtInClass() {
  eCompilationUnit* u = unit();
  return u ? u->_tryGetBuiltinClassDeclaration() : nullptr;
}

std::vector<eScope*> unitConditionScopes::openedScopes(eScope* scope, bool asClasses) {
  std::vector<eScope*> found;
  eCompilationUnit* u = unit();
  eScopeSupport* support = scope->_scopeSupport();
  if (!u || !support) return found;
  support->_getOpenedScope_nd([&](const eScopeExpr* opened) {
    eScope* named =
        asClasses
            ? static_cast<eScope*>(u->_lookUpClass_silent(opened, rootNamespaceList(), scope->eNamespace()))
            : static_cast<eScope*>(
                  u->_lookUpInterface_silent(opened, rootNamespaceList(), scope->eNamespace()));
    // A name that does not resolve to the requested kind is skipped without a message. Calling
    // once with each value of asClasses therefore sorts the opened names into classes and
    // interfaces, each list in the order of the walk.
    if (named) found.push_back(named);
    return true;
  });
  return found;
}

eScope* unitConditionScopes::lookUpClassOrInterface(const eScopeExpr* expression) {
  eCompilationUnit* u = unit();
  // No enclosing namespace is given, since the question comes with an expression and no scope to
  // take one from.
  return u ? u->_lookUpClassOrInterface_silent(expression, rootNamespaceList(), {}) : nullptr;
}

void unitConditionScopes::addScopeDependency(eScope* scope, const eMemberDeclaration* member) {
  eScopeSupport* support = scope->_scopeSupport();
  eMemberInfo* info = member->info;
  eScope* on = info->getOwnScope();
  // Without a place to store the dependency, or without a scope that owns the member, nothing is
  // recorded.
  if (!support || !on) return;
  if (builtIn::embeddedScopesBuilder::isGlobalClassDeclaration(on)) {
    const eTypeExpression* type = info->_getType();
    // A member of any other type leaves the global class itself as the scope depended on.
    if (is<eTypeExpression::objecttype>(type)) on = as<eTypeExpression::objecttype>(type).scope;
  }
  support->addDependencyFromScope(on, info->_getCursor());
}

} // namespace cvx::compiler::calculate
