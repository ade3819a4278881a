// Fact operations in clauses. The assignment Name := Value without an object qualification may
// assign a writable property instead of a fact variable: when the name denotes settable properties
// (and no fact variable of the implementation that implements them), they become the target.
// Every other fact operation registers its fact term, so that its name is looked up as a fact.
#include "cvxc/Semantics/clauseTermLinker.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::scopeLinker {

using namespace eTree;
using S = eScope;

namespace {

// Gives null for a member of another kind and for a read-only property alike, so the result serves
// both as a filter and as the property to ask about.
const ePropertyInfo* settableProperty(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::property>(member)) return nullptr;
  const auto* property = dynamic_cast<const ePropertyInfo*>(member->info);
  return property && !property->isReadOnly() ? property : nullptr;
}

} // namespace

// The key is the info of the name's selector, so Name(Value) and a bare Name are registered the
// same way; a fact term without a name at its head is passed over.
void clauseTermLinker::registerFactNamedTerm(const eTerm* fact) {
  if (is<eTerm::termapplication>(fact)) fact = as<eTerm::termapplication>(fact).applied;
  if (is<eTerm::namedterm>(fact)) factTerms_.insert(as<eTerm::namedterm>(fact).selector->info);
}

const eTerm* clauseTermLinker::_visit_factOperation(eTermInfo* info, const eTerm* fact,
                                                    const eFactLocation* result, const eTerm* test,
                                                    eFactOperationKind operation) {
  // The property reading is tried first and needs a clause, since it asks clauseInfo_ for its
  // member. Null means the operation is an ordinary one on facts.
  if (clauseInfo_)
    if (const eTerm* assignment = tryPropertyAssignment(info, fact, result, test, operation))
      return assignment;
  registerFactNamedTerm(fact);
  return eTermRewriterSupport::_visit_factOperation(info, fact, result, test, operation);
}

const eTerm* clauseTermLinker::tryPropertyAssignment(eTermInfo* info, const eTerm* fact,
                                                     const eFactLocation* result, const eTerm* test,
                                                     eFactOperationKind operation) {
  // Name := Value has the shape of an assertz of Name(Value) without a location and with a test
  // that just succeeds. These tests come before assignmentTargets, which may already report
  // errors.
  if (operation != eFactOperationKind::assertionz || !is<eFactLocation::nolocation>(result) ||
      !is<eTerm::succeedterm>(test) || !is<eTerm::termapplication>(fact))
    return nullptr;
  const auto& application = as<eTerm::termapplication>(fact);
  if (application.arguments.size() != 1 || !is<eTerm::namedterm>(application.applied)) return nullptr;
  const auto& target = as<eTerm::namedterm>(application.applied);
  const eMemberDeclaration* clauseMember = clauseInfo_->_tryGetMemberDeclaration();
  if (clauseMember && eTools::isInternalFactsInitializer(clauseMember)) return nullptr;
  // An assertz written out with one argument can have the same shape, so the mark on the selector
  // decides.
  if (!target.selector->info->isFactVariableOrPropertyAssign()) return nullptr;
  eClassImplementation* implementation = currentScope_ ? currentScope_->_isClassImplementation() : nullptr;
  if (!implementation) return nullptr;
  const std::optional<declSubstList> targets =
      assignmentTargets(target.scope, target.selector, implementation);
  // No list leaves the operation to the fact variable. An empty list is different: it goes on
  // below, so the value is still visited.
  if (!targets) return nullptr;
  // The candidates are set here because the applied name goes into the new term unvisited; of the
  // application only the argument is visited.
  target.selector->info->declSubstList(context_.candidateLists.listOf(*targets));
  const eTerm* value = _visit_Expression(application.arguments[0]);
  const eTerm* assigned =
      mkTerm::termapplication(application.info, application.applied, mkList<eTerm>({value}));
  return mkTerm::factoperation(info, assigned, result, visitKeepingOriginal(test), operation);
}

// Gives the properties to assign, or nullopt when the fact variable of that name takes the value.
std::optional<declSubstList> clauseTermLinker::assignmentTargets(const eScopeExprOpt* scope,
                                                                 const eSelector* selector,
                                                                 eClassImplementation* implementation) {
  linkScopeQualification(scope, selector->info->_getCursor());
  checkForbiddenCall(selector);
  declSubstList found;
  {
    // The assigned value is not an argument of the property: in Name(Value) the term has one
    // argument, yet Name is looked up with arity 0.
    const savedField arity(currentArity_, 0u);
    const lookUpIdent ident{
        selector->name.symbol, 0,
        S::lookUpKind::nodomain(S::returnKind::returnsvalue, S::parenthesesKind::noparentheses, objectKind()),
        S::reportError::reporterror(selector->info->_getCursor(), selector->name.text)};
    found = candidatesOf(scope, ident, propertyFilterKind::pfk_writeonly);
  }
  declSubstList settable;
  for (const declSubstEntry& candidate : found)
    if (settableProperty(candidate.declaration)) settable.push_back(candidate);
  const auto* concrete = static_cast<eClassImplementationScope*>(implementation);
  eFactInfo* factVariable = concrete->_tryGetFactVariableByName(selector->name.symbol);
  // With no fact variable to fall back on, the settable properties are the answer even when there
  // are none.
  if (!factVariable) {
    reportEmptiedAssignment(selector->info, found, settable, scope, selector->name.text);
    return settable;
  }
  if (settable.empty()) return std::nullopt;
  // A qualification by an inherited class rules out the implementation's own fact variable, so the
  // comparison below is skipped.
  if (is<eScopeExprOpt::scope>(scope) && concrete->is_InheritedClass(as<eScopeExprOpt::scope>(scope).expr))
    return settable;
  // A property that the fact variable implements is assigned through that variable. With settable
  // candidates A and B of which it implements A, only B is returned; if it implements both, the
  // result is nullopt and the variable is assigned.
  declSubstList notImplemented;
  for (const declSubstEntry& candidate : settable)
    if (!factVariable->isPropertyImplementation(settableProperty(candidate.declaration)))
      notImplemented.push_back(candidate);
  if (notImplemented.empty()) return std::nullopt;
  return notImplemented;
}

} // namespace cvx::compiler::scopeLinker
