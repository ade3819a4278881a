// Which scopes count as one in the ambiguity check of a look-up result; the check itself is the
// template in the header.
#include "cvxc/eTree/Scope/eScope/ambiguousCandidates.h"

#include "cvxc/eTree/eCompilationUnit.h"

namespace cvx::compiler::eTree {

namespace {

bool isGlobalClassDeclaration(eScope* scope) {
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  return scope && scope->isClass() && scope->name() == global;
}

bool isScopeOfSameKind(eScope* a, eScope* b) {
  if (a->_isClassImplementation()) return b->_isClassImplementation() != nullptr;
  if (a->isClass()) return b->isClass();
  return b->isInterface();
}

} // namespace

bool isSameLookUpScope(eScope* later, eScope* earlier) {
  if (later == earlier) return !isGlobalClassDeclaration(later);
  if (!later || !earlier) return false;
  return later->name() == earlier->name() &&
         isEqualNamespacePath(later->eNamespace(), earlier->eNamespace()) &&
         !isScopeOfSameKind(later, earlier);
}

} // namespace cvx::compiler::eTree
