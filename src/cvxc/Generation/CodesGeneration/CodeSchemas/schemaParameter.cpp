// The schema parameter's per-clause reset and the cut-scope guard.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/Scope/eScope.h"

namespace cvx::compiler::Generation {

void schemaParameter::reset(eTree::eClassImplementation* implementation, const eTree::eClause* clause,
                            const genTools::calledTypeProperties& properties, std::uint32_t argumentsSize) {
  implementation_ = implementation;
  clause_ = clause;
  properties_ = properties;
  argumentsSize_ = argumentsSize;
  cutScope_.reset();
  inlineBackTracking_.reset();
  nextStatement_ = nullptr;
  orLevel_ = 0;
  cursorOn_ = true;
  delayedReturnValue_.reset();
  checkESPLocation_ = nullptr;
  if (compilerState::isAnyDebugOn()) lastClauseLineNo_ = clause->info->_getCursor().end >> 12;
  debugScopes_.startClause(clause->info);
}

const eTree::eTerm* schemaParameter::_tryGetTypeVariableTerm(const eTree::eTypeVariable* variable) const {
  using namespace eTree;
  if (!is<eTypeVariable::name>(variable)) return nullptr;
  if (as<eTypeVariable::name>(variable).isScopeParameter)
    return implementation_ ? implementation_->_tryGetTypeLibraryTerm(variable) : nullptr;
  return clauseInfo()->_tryGetTermByTypeVar(variable);
}

void schemaParameter::beginLocalSubroutine() {
  cutScope_.reset();
  inlineBackTracking_.reset();
  nextStatement_ = nullptr;
  orLevel_ = 0;
  debugScopes_.unsetCurrentScope();
}

void schemaParameter::registerVariableBinding_inCurrentScope(const eTree::eLocation* location) {
  debugScopes_.registerVariableBinding_inCurrentScope(
      location, csTools::isVariableSameAsOutputArgument(location, *this));
}

const eTree::eLocation* schemaParameter::_getLocation_forCheckESP() {
  if (!checkESPLocation_) checkESPLocation_ = variables()._createAddressTempVariable();
  return checkESPLocation_;
}

eTree::eClauseInfo* schemaParameter::clauseInfo() const {
  return clause_->info;
}

schemaParameter::cutScopeGuard::cutScopeGuard(schemaParameter& parameter,
                                              std::optional<cutRegistration> registration)
    : parameter_(parameter), previous_(parameter.cutScope_) {
  const eTree::eLocation* savedStack = variables()._createAddressTempVariable();
  virType::code_SaveESP(savedStack);
  parameter_.cutScope_ = cutScopeInfo{savedStack, std::move(registration)};
}

} // namespace cvx::compiler::Generation
