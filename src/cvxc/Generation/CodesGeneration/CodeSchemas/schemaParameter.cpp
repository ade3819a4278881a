// The schema parameter's per-clause reset and the cut-scope guard.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::Generation {

// Must run before the other methods are used for a clause, since clauseInfo and the head walk
// dereference clause_. The clause and the implementation are kept as pointers and must outlive the
// coding; the properties are copied.
void schemaParameter::reset(eTree::eClassImplementation* implementation, const eTree::eClause* clause,
                            const genTools::calledTypeProperties& properties, std::uint32_t argumentsSize) {
  implementation_ = implementation;
  clause_ = clause;
  properties_ = properties;
  argumentsSize_ = argumentsSize;
  // Reads clause_ and properties_, so it has to come after both assignments.
  learnOutputArguments();
  cutScope_.reset();
  inlineBackTracking_.reset();
  nextStatement_ = nullptr;
  orLevel_ = 0;
  cursorOn_ = true;
  delayedReturnValue_.reset();
  // Forgets the previous clause's slot, so that the next request creates a temporary for this
  // clause.
  checkESPLocation_ = nullptr;
  if (compilerState::isAnyDebugOn()) lastClauseLineNo_ = clause->info->_getCursor().end >> 12;
  debugScopes_.startClause(clause->info);
  deb_gatherRemovedSubterms(clause->info);
  savedBindings_.clear();
}

// Walks the head once and keeps the answers as bits. With argument indices 0, 1, 1 and flows
// input, output, input, position 1 sets bit 1, position 2 is skipped as already seen, and the mask
// ends as 2.
void schemaParameter::learnOutputArguments() {
  using namespace eTree;
  outputArguments_ = 0;
  outputArgumentsKnown_ = true;
  std::uint64_t seen = 0;
  const eList<eTerm>& heads = clause_->arguments;
  for (std::size_t position = 0; position < heads.size(); ++position) {
    const eTerm* head = heads[position];
    // Other heads leave no bit, so an index that no head position holds is later reported as not
    // output.
    if (!is<eTerm::location>(head) || !is<eLocation::argument>(as<eTerm::location>(head).where)) continue;
    std::int32_t index = as<eLocation::argument>(as<eTerm::location>(head).where).index;
    // A shift by a negative count or by 64 and more is undefined. One such index makes the whole
    // table unknown, including the bits already gathered.
    if (index < 0 || index >= 64) {
      outputArgumentsKnown_ = false;
      return;
    }
    std::uint64_t bit = std::uint64_t{1} << index;
    if (seen & bit) continue; // the first position holding the index decides
    seen |= bit;
    // A position beyond the listed flows counts as not output.
    if (position < properties_.flows.size() && is<eFlow::output>(properties_.flows[position]))
      outputArguments_ |= bit;
  }
}

const eTree::eTerm* schemaParameter::_tryGetTypeVariableTerm(const eTree::eTypeVariable* variable) const {
  using namespace eTree;
  if (!is<eTypeVariable::name>(variable)) return nullptr;
  // A scope parameter is never looked up in the clause: without an implementation the answer is
  // null.
  if (as<eTypeVariable::name>(variable).isScopeParameter)
    return implementation_ ? implementation_->_tryGetTypeLibraryTerm(variable) : nullptr;
  return clauseInfo()->_tryGetTermByTypeVar(variable);
}

// Assigns the nesting state directly, so no guard should be alive across the call: its destructor
// would bring the body's old value back. The checked-call slot is left alone and shared with the
// body.
void schemaParameter::beginLocalSubroutine() {
  cutScope_.reset();
  inlineBackTracking_.reset();
  nextStatement_ = nullptr;
  orLevel_ = 0;
  debugScopes_.unsetCurrentScope();
  // A subroutine is reached from several places: no binding is known to hold in it.
  savedBindings_.clear();
}

void schemaParameter::maybeSaveBinding_forOptimization(const eTree::eTerm* goal) {
  using namespace eTree;
  if (!is<eTerm::bind>(goal)) return;
  const auto& binding = as<eTerm::bind>(goal);
  if (!is<eTerm::termapplication>(binding.value) || !eTools::is_VariableLocation(binding.where)) return;
  const variableInfo* variable = eTools::_getVariableInfo(binding.where);
  if (!variable || tryGetSavedBinding(variable)) return;
  // Appending at the end matters: conjunctionGuard remembers the size at its start and cuts the
  // list back to it, so with a mark of 2 and a size of 4 the last two bindings go.
  savedBindings_.emplace_back(variable, binding.value);
}

// Compares variables by address. The saving side refuses a second entry for a variable, so the
// first hit is the only one.
const eTree::eTerm* schemaParameter::tryGetSavedBinding(const variableInfo* variable) const {
  for (const auto& [saved, value] : savedBindings_)
    if (saved == variable) return value;
  return nullptr;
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

// The previous scope is copied before the body replaces it, so nested guards unwind to the
// enclosing scope. The new scope is set last: if creating the temporary or coding the save throws,
// the destructor does not run, yet cutScope_ is still unchanged.
schemaParameter::cutScopeGuard::cutScopeGuard(schemaParameter& parameter,
                                              std::optional<cutRegistration> registration)
    : parameter_(parameter), previous_(parameter.cutScope_) {
  const eTree::eLocation* savedStack = variables()._createAddressTempVariable();
  virType::code_SaveESP(savedStack);
  parameter_.cutScope_ = cutScopeInfo{savedStack, std::move(registration)};
}

} // namespace cvx::compiler::Generation
