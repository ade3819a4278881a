// Two paths of a scope's support list that reach one generic interface with different type
// arguments. Each entry's super types are listed once; the pairs of entries then compare only
// super types of the same interface that carry type arguments, so a long supports chain costs
// time in its length, not in its square.
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeQualifiers.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <unordered_map>
#include <vector>

namespace cvx::compiler::scopeQualifiers {

using namespace eTree;

namespace {

// The entries whose paths are compared: for an implementation of a class that constructs objects,
// the construction interface, then the inherited classes (type arguments boxed), then the
// supports list; for every other scope its supports list.
std::vector<const eScopeExpr*> allSupport(eScope* scope) {
  std::vector<const eScopeExpr*> entries;
  if (eClassImplementation* implementation = scope->_isClassImplementation()) {
    auto* implementationScope = static_cast<eClassImplementationScope*>(implementation);
    eClassDeclarationScope* declaration = implementationScope->_tryGetClassDeclaration();
    if (declaration && declaration->constructionExpr()) {
      entries.push_back(declaration->constructionExpr());
      const std::vector<const eScopeExpr*> inherited = implementationScope->_getInheritedClassList();
      const eList<eScopeExpr> boxed = installedMemberSemantics().boxScopeExprList(
          mkList<eScopeExpr>(std::span<const eScopeExpr* const>(inherited)));
      entries.insert(entries.end(), boxed.begin(), boxed.end());
    }
  }
  for (const eScopeExpr* supported : scope->_scopeSupport()->_getSupportedInterfaceList())
    entries.push_back(supported);
  return entries;
}

// The super types of one entry that can take part in a conflict (object types with type
// arguments), in their order, grouped by their interface.
struct entrySupers {
  const eScopeExpr* entry;
  std::vector<const eTypeExpression*> ordered;
  std::unordered_map<eScope*, std::vector<const eTypeExpression*>> byScope;
};

entrySupers supersOf(const eScopeExpr* entry) {
  entrySupers supers{entry, {}, {}};
  eScope* scope = entry->info->_tryGetScope();
  if (!scope || !scope->_scopeSupport()) return supers;
  scope->_scopeSupport()->_getSuperType_nd(entry->parameters, [&](const eTypeExpression* type) {
    if (!is<eTypeExpression::objecttype>(type) || as<eTypeExpression::objecttype>(type).parameters.empty())
      return true;
    supers.ordered.push_back(type);
    supers.byScope[as<eTypeExpression::objecttype>(type).scope].push_back(type);
    return true;
  });
  return supers;
}

// The first conflicting pair: the earlier entry's super types in their order, for each the later
// entry's super types of the same interface in theirs.
void check_supportConflict2(const entrySupers& first, const entrySupers& second) {
  for (const eTypeExpression* a : first.ordered) {
    const auto found = second.byScope.find(as<eTypeExpression::objecttype>(a).scope);
    if (found == second.byScope.end()) continue;
    for (const eTypeExpression* b : found->second) {
      if (!eTypeTools::isSupportConflict(a, b)) continue;
      messageMgr::errorAndContinue(first.entry->info->_getCursor(),
                                   message::conflictingsupportinstances(eTools::_typeExpression2Message(a),
                                                                        eTools::_typeExpression2Message(b)));
      messageMgr::seeAlso(second.entry->info->_getCursor());
      return;
    }
  }
}

void check_supportConflictList(const std::vector<const eScopeExpr*>& entries) {
  if (entries.size() < 2) return;
  std::vector<entrySupers> supers;
  supers.reserve(entries.size());
  for (const eScopeExpr* entry : entries) supers.push_back(supersOf(entry));
  for (std::size_t i = 0; i < supers.size(); ++i)
    for (std::size_t j = i + 1; j < supers.size(); ++j) check_supportConflict2(supers[i], supers[j]);
}

} // namespace

void check_supportConflict(eCompilationUnit* unit, bool implementationsRun) {
  for (eScope* scope : passScopes(unit, implementationsRun)) {
    if (scope->_isClassDeclaration() || !scope->_scopeSupport()) continue;
    check_supportConflictList(allSupport(scope));
  }
}

} // namespace cvx::compiler::scopeQualifiers
