// The schema parameter's per-clause reset and the cut-scope guard.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"

#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"

namespace cvx::compiler::Generation {

void schemaParameter::reset(eTree::eClassImplementation* implementation, const eTree::eClause* clause,
                            const genTools::calledTypeProperties& properties, std::uint32_t argumentsSize) {
  implementation_ = implementation;
  clause_ = clause;
  properties_ = properties;
  argumentsSize_ = argumentsSize;
  cutScope_.reset();
  nextStatement_ = nullptr;
  orLevel_ = 0;
  cursorOn_ = true;
  delayedReturnValue_.reset();
}

eTree::eClauseInfo* schemaParameter::clauseInfo() const {
  return clause_->info;
}

schemaParameter::cutScopeGuard::cutScopeGuard(schemaParameter& parameter)
    : parameter_(parameter), previous_(parameter.cutScope_) {
  const eTree::eLocation* savedStack = variables()._createAddressTempVariable();
  virType::code_SaveESP(savedStack);
  parameter_.cutScope_ = cutScopeInfo{savedStack};
}

} // namespace cvx::compiler::Generation
