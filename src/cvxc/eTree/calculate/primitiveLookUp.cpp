// The look-up order of condition names and the recorded look-up errors.
#include "cvxc/eTree/calculate/primitiveLookUp.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/unitConditionScopes.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace cvx::compiler::calculate {

namespace {
// Resolves the names that conditions use and remembers the ones that stay unresolved. Scope
// questions go through scopesOfConditions(), so the search order is fixed here while an installed
// conditionScopes object decides what each scope contains. Failures land in the shared evaluator
// context: the symbol in failedNames, the message with its cursor in errorsDB. A caller that wants
// to undo an attempt takes recordedErrorCount() before it and passes that number to forgetErrors
// afterwards; flushErrorsDB empties the list by reporting it.
conditionScopes*& installedScopes() {
  static conditionScopes* current = nullptr;
  return current;
}
} // namespace

conditionScopes& scopesOfConditions() {
  static unitConditionScopes ofTheRun;
  return installedScopes() ? *installedScopes() : ofTheRun;
}

// Returns the pointer it replaces, null when none was installed, so a caller can pass it back to
// restore the earlier state. Null brings back the default scopes. Only the pointer is kept, so the
// replacement must stay alive while it is installed.
conditionScopes* setConditionScopes(conditionScopes* replacement) {
  conditionScopes* previous = installedScopes();
  installedScopes() = replacement;
  return previous;
}

} // namespace cvx::compiler::calculate

namespace cvx::compiler::primitiveLookUp {

using calculate::scopesOfConditions;

namespace {

// Declared ahead because the two helpers below call back into it. They pass false for
// searchOpened, so opened scopes are searched for the starting scope alone and two scopes that
// open each other cannot cause endless recursion.
const eMemberDeclaration* lookUpInternal(eScope* scope, eTree::eSymbol name, std::uint32_t arity,
                                         bool searchOpened);

const eMemberDeclaration* lookUpInClassAndInterface(eScope* scope, eTree::eSymbol name, std::uint32_t arity) {
  if (scope->_isClassImplementation()) {
    eScope* declaration = scopesOfConditions().classDeclarationOf(scope);
    // Without a declaration this step finds nothing, and the caller goes on to the built-in class.
    return declaration ? lookUpInternal(declaration, name, arity, false) : nullptr;
  }
  if (scope->_isClassDeclaration()) {
    if (eScope* construction = scopesOfConditions().constructionInterfaceOf(scope))
      return lookUpInternal(construction, name, arity, false);
  }
  return nullptr;
}

const eMemberDeclaration* lookUpInOpen(eScope* scope, eTree::eSymbol name, std::uint32_t arity) {
  for (const bool asClasses : {true, false})
    for (eScope* opened : scopesOfConditions().openedScopes(scope, asClasses))
      if (const eMemberDeclaration* m = lookUpInternal(opened, name, arity, false)) return m;
  return nullptr;
}

const eMemberDeclaration* lookUpInternal(eScope* scope, eTree::eSymbol name, std::uint32_t arity,
                                         bool searchOpened) {
  auto& scopes = scopesOfConditions();
  if (const eMemberDeclaration* m = scopes.lookUpInScope(scope, name, arity)) return m;
  if (const eMemberDeclaration* m = lookUpInClassAndInterface(scope, name, arity)) return m;
  if (eScope* builtIn = scopes.builtInClass())
    if (const eMemberDeclaration* m = scopes.lookUpInScope(builtIn, name, arity)) return m;
  // By now the built-in class has been tried, so its names win over those of opened scopes.
  if (searchOpened) return lookUpInOpen(scope, name, arity);
  return nullptr;
}

} // namespace

const eMemberDeclaration* _lookUp(eScope* scope, eTree::eSymbol name, std::uint32_t arity, const cursor& at,
                                  std::u16string_view written) {
  if (const eMemberDeclaration* m = lookUpInternal(scope, name, arity, true)) {
    eTree::eTools::_getMemberInfo(m)->setUsed(eTree::eMemberInfo::isUsedState::usedstate);
    return m;
  }
  // The symbol is kept apart from the message: forgetErrors, clearErrorsDB and flushErrorsDB leave
  // failedNames as it is.
  calculate::context().failedNames.push_back(name);
  const std::u16string_view shown = written.empty() ? std::u16string_view(name) : written;
  recordError(at, message::undeclaredidentifier(std::u16string(shown) + u"/" + decimalText(arity) + u"->"));
  return nullptr;
}

eScope* _lookUpClassOrInterface(const eTree::eScopeExpr* expression) {
  if (eScope* scope = scopesOfConditions().lookUpClassOrInterface(expression)) return scope;
  calculate::context().failedNames.push_back(expression->name.symbol);
  // The name as written: its namespace path, each part followed by "\\", then the name.
  std::u16string text;
  // Parts a and b with the name c give a\b\c; an empty path gives just c.
  for (const eTree::eNamespaceName* part : expression->namespacePath) {
    text += part->name.text;
    text += u'\\';
  }
  text += expression->name.text;
  recordError(expression->info->_getCursor(), message::scopenotfound(u"class/interface", text));
  return nullptr;
}

void recordError(const cursor& at, const message::message& m) {
  calculate::context().errorsDB.push_back({at, m});
}

std::size_t recordedErrorCount() {
  return calculate::context().errorsDB.size();
}

void forgetErrors(std::size_t first, std::size_t last) {
  auto& recorded = calculate::context().errorsDB;
  // Clamping keeps the erase inside the vector, and an empty or reversed range does nothing. With
  // 5 errors recorded, the range 3 to 9 drops positions 3 and 4.
  last = std::min(last, recorded.size());
  if (first < last)
    recorded.erase(recorded.begin() + static_cast<std::ptrdiff_t>(first),
                   recorded.begin() + static_cast<std::ptrdiff_t>(last));
}

void clearErrorsDB() {
  calculate::context().errorsDB.clear();
}

void flushErrorsDB() {
  // The list is taken out before the first report, so an error recorded while messages go out
  // would wait for the next flush.
  auto recorded = std::move(calculate::context().errorsDB);
  calculate::context().errorsDB.clear();
  // A name met twice at one place (the argument of sizeofdomain is sought as a domain first, then
  // for the size; a constant's value is calculated for each condition that uses it) is reported once.
  // The set only answers "seen before"; the reports keep the recording order.
  using key = std::tuple<const basicTypes::sourceFile*, basicTypes::packedCursor, basicTypes::packedCursor,
                         message::messageKind, std::vector<message::argument>>;
  std::set<key> reported;
  for (const calculate::recordedError& e : recorded) {
    // The arguments belong to the key, so two different names missing at one place are both
    // reported.
    if (!reported.emplace(e.position.file, e.position.start, e.position.end, e.text.kind, e.text.arguments)
             .second)
      continue;
    messageMgr::errorAndContinue(e.position, e.text);
  }
}

} // namespace cvx::compiler::primitiveLookUp
