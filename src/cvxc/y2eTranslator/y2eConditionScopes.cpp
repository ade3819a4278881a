// What the evaluator of conditional-compilation conditions asks of the scopes, answered from the
// compilation unit being translated: members from the scopes' own name tables, classes and
// interfaces by written name from the unit's visible scopes, and scope dependencies recorded on
// the scope that uses a member. Scope linking has not run yet, so nothing here uses it.
#include "cvxc/eTree/calculate/conditionScopes.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"

namespace cvx::compiler::y2eTranslator {

namespace {

// Look-ups answer null, or leave the entry out, when nothing is found, and report no error
// themselves.
class unitConditionScopes final : public calculate::conditionScopes {
public:
  // Set by installConditionScopes; the look-ups use it without a test, so that call must come
  // first.
  eCompilationUnit* unit = nullptr;

  const eTree::eMemberDeclaration* lookUpInScope(eScope* scope, eTree::eSymbol name,
                                                 std::uint32_t arity) override {
    eTree::eScopeSupport* support = scope->_scopeSupport();
    if (!support) return nullptr;
    const eTree::eMemberDeclaration* found = nullptr;
    // Returning false ends the walk, so the first member with this name and arity is the answer.
    support->_getMemberDeclaration_nd(name, arity, [&](const eTree::eMemberDeclaration* member) {
      found = member;
      return false;
    });
    return found;
  }
  eScope* classDeclarationOf(eScope* implementation) override {
    if (!implementation->_isClassImplementation()) return nullptr;
    eScope* found = nullptr;
    unit->_getNamedClassDeclaration_nd(implementation->name(), [&](eClassDeclaration* declaration) {
      // Classes of one name may stand in several namespaces. Returning true goes on to the next
      // one: for an implementation of c in namespace a, a declaration of c in namespace b is
      // passed over.
      if (!eTree::isEqualNamespacePath(declaration->eNamespace(), implementation->eNamespace())) return true;
      found = declaration;
      return false;
    });
    return found;
  }
  eScope* constructionInterfaceOf(eScope* classDeclaration) override {
    eClassDeclaration* declaration = classDeclaration->_isClassDeclaration();
    if (!declaration) return nullptr;
    const eTree::eScopeExpr* construction =
        static_cast<eTree::eClassDeclarationScope*>(declaration)->constructionExpr();
    // A class declared without a construction type has no such interface, which is no error.
    if (!construction) return nullptr;
    return unit->_lookUpInterface_silent(construction, {declaration->eNamespace()},
                                         declaration->eNamespace());
  }
  eScope* builtInClass() override { return unit->_tryGetBuiltinClassDeclaration(); }
  std::vector<eScope*> openedScopes(eScope* scope, bool asClasses) override {
    std::vector<eScope*> result;
    eTree::eScopeSupport* support = scope->_scopeSupport();
    if (!support) return result;
    for (const eTree::eScopeExpr* opened : support->_getOpenedScopeList()) {
      // The casts give both branches one type. An opened scope that is not found is left out, so
      // the result can be shorter than the list of opened scopes.
      eScope* found = asClasses
                          ? static_cast<eScope*>(
                                unit->_lookUpClass_silent(opened, {scope->eNamespace()}, scope->eNamespace()))
                          : static_cast<eScope*>(unit->_lookUpInterface_silent(opened, {scope->eNamespace()},
                                                                               scope->eNamespace()));
      if (found) result.push_back(found);
    }
    return result;
  }
  // No using scope is passed in, so the name is looked up from the root namespace alone.
  eScope* lookUpClassOrInterface(const eTree::eScopeExpr* expression) override {
    const namespacePath root = rootNamespacePath();
    return unit->_lookUpClassOrInterface_silent(expression, {root}, root);
  }
  void addScopeDependency(eScope* scope, const eTree::eMemberDeclaration* member) override {
    eTree::eScopeSupport* support = scope->_scopeSupport();
    // A member without an info object has no scope or cursor to record, and the dependency is left
    // out.
    if (support && member->info)
      support->addDependencyFromScope(member->info->getOwnScope(), member->info->_getCursor());
  }
};

unitConditionScopes& theScopes() {
  static unitConditionScopes scopes;
  return scopes;
}

} // namespace

// One static object serves all units, so the pointer handed over stays valid; a later call
// redirects it to the new unit. It must run before conditions of that unit are evaluated.
void installConditionScopes(eCompilationUnit* unit) {
  theScopes().unit = unit;
  calculate::setConditionScopes(&theScopes());
}

} // namespace cvx::compiler::y2eTranslator
