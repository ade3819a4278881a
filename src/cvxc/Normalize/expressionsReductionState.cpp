// The per-clause state of the expression reducer: recorded variable values by local scope, bind
// registrations, specially handled variables and the shared sub-terms of a walk.

#include "cvxc/Normalize/expressionsReductionState.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <string>

namespace cvx::compiler {

// Records are found by creation number, so variables handled within one clause must have distinct
// numbers.
std::uint32_t expressionsReductionState::keyOf(const variableInfo* variable) {
  return variable->creationNumber();
}

// Records hold indexes into values_ and reducedCursors_, so these tables must be emptied together.
// Contexts start at 1, the outermost scope of a clause.
void expressionsReductionState::clearAll() {
  variables_.clear();
  values_.clear();
  reducedCursors_.clear();
  valuesByContext_.clear();
  variablesWithValues_ = 0;
  boundVariables_ = 0;
  termReferences_.clear();
  termReferenceSet_.clear();
  notCalculated_.clear();
  mustMatchReported_.clear();
  currentcontextidentifier = 1;
  currentcontextcursoropt.reset();
  currentreducemode = reduceMode::rm_none;
  diagnostics_isenabled = true;
  closurepartsagain = false;
  needscheckthis = false;
  isusedthis = false;
}

// Identifiers are nesting depths, not unique names: entering from 1 gives 2, and after leaving,
// the next sibling scope is 2 again. Each call must be paired with leaveLocalScope on the returned
// state, innermost first.
expressionsReductionState::savedScope expressionsReductionState::enterLocalScope(const eTree::eTerm* term) {
  const savedScope saved{currentcontextidentifier, currentcontextcursoropt};
  ++currentcontextidentifier;
  const basicTypes::cursor at = eTree::eTools::_getCursor_eTerm(term);
  // A term with a predefined cursor has no usable position, so the range of the enclosing scope
  // stays in force.
  if (!basicTypes::isPredefinedCursor(at)) currentcontextcursoropt = at;
  return saved;
}

// Drops the values recorded in the scope being left. Because its identifier will be reused, a
// value that stayed linked would become visible in the next sibling scope.
void expressionsReductionState::leaveLocalScope(const savedScope& saved) {
  const std::uint32_t left = currentcontextidentifier;
  const std::optional<basicTypes::cursor> range = currentcontextcursoropt;
  currentcontextidentifier = saved.identifier;
  currentcontextcursoropt = saved.range;
  // The table grows only when a value is recorded, so a scope deeper than any recorded value has
  // no entry.
  if (left >= valuesByContext_.size()) return;
  for (variableInfo* variable : valuesByContext_[left]) {
    // The lookup cannot miss, since addUniqueVariableValue_InCurrentContext creates the record
    // before it lists the variable here.
    variableRecord& record = *variables_.find(keyOf(variable));
    const bool hadValues = record.firstValue != none;
    // Walks by the address of each link, so the first value is unlinked the same way as a later
    // one. The entries stay in values_ until clearAll, which keeps the other indexes valid.
    for (std::uint32_t* link = &record.firstValue; *link != none;)
      if (values_[*link].context == left)
        *link = values_[*link].next;
      else
        link = &values_[*link].next;
    // Counts a variable out only when this removal took its last value; one that still has a value
    // from an outer scope remains counted.
    if (hadValues && record.firstValue == none) --variablesWithValues_;
    if (!range) continue;
    // Each variable has one cursor slot, overwritten on later exits, so it holds the range of the
    // scope left most recently.
    if (record.reducedCursor == none) {
      record.reducedCursor = static_cast<std::uint32_t>(reducedCursors_.size());
      reducedCursors_.push_back(*range);
    } else {
      reducedCursors_[record.reducedCursor] = *range;
    }
  }
  valuesByContext_[left].clear();
}

void expressionsReductionState::addUniqueVariableValue_InCurrentContext(variableInfo* variable,
                                                                        const eTree::eTerm* value) {
  // A value from an enclosing scope counts as well, so an inner scope may not record a second
  // value over a visible outer one.
  if (const eTree::eTerm* visible = _tryGetVariableValue_InCurrentContext(variable))
    messageMgr::internalErrorf(
        eTree::eTools::_getCursor_eTerm(value), u"Variable '%' already has value '%' in context '%'",
        std::u16string(variable->name()), eTree::dumpNode(visible), currentcontextidentifier);
  variableRecord& record = variables_[keyOf(variable)];
  if (record.firstValue == none) ++variablesWithValues_;
  // Finds the end of the variable's chain and stores there the index the new entry is about to
  // get. This must precede push_back, which may move values_ and leave the pointer dangling.
  std::uint32_t* last = &record.firstValue;
  while (*last != none) last = &values_[*last].next;
  *last = static_cast<std::uint32_t>(values_.size());
  values_.push_back({currentcontextidentifier, none, value});
  if (currentcontextidentifier >= valuesByContext_.size())
    valuesByContext_.resize(currentcontextidentifier + 1);
  valuesByContext_[currentcontextidentifier].push_back(variable);
}

const eTree::eTerm*
expressionsReductionState::_tryGetVariableValue_InCurrentContext(variableInfo* variable) const {
  // Most clauses record no value at all: their uses are answered without the table.
  if (variablesWithValues_ == 0) return nullptr;
  const variableRecord* record = variables_.find(keyOf(variable));
  if (!record) return nullptr;
  // Values of enclosing scopes have smaller identifiers and are visible: in context 3 a value from
  // context 1 is found, while one from context 4 would be skipped.
  for (std::uint32_t at = record->firstValue; at != none; at = values_[at].next)
    if (values_[at].context <= currentcontextidentifier) return values_[at].value;
  return nullptr;
}

void expressionsReductionState::registerVariableBinding(variableInfo* variable, bool removable) {
  variableRecord& record = variables_[keyOf(variable)];
  // The first registration sets the flag outright, so a mark made before it has no lasting effect.
  // Later ones can only turn it on, but variableBindingCanBeRemoved rejects more than one bind
  // anyway.
  if (record.bindCount++ == 0) {
    ++boundVariables_;
    record.removable = removable;
  } else {
    record.removable = record.removable || removable;
  }
}

void expressionsReductionState::markVariableBindingRegistrationAsUnremovable_IfAny(variableInfo* variable) {
  // Uses find so that no record is created for a variable that was never registered.
  if (variableRecord* record = variables_.find(keyOf(variable))) record->removable = false;
}

bool expressionsReductionState::variableBindingCanBeRemoved(variableInfo* variable) const {
  const variableRecord* record = variables_.find(keyOf(variable));
  return record && record->bindCount == 1 && record->removable && !record->speciallyHandled;
}

// Recorded values alone call for the walk; otherwise one removable bind is enough. The condition
// must stay in step with variableBindingCanBeRemoved, or the walk could be skipped while a bind is
// still to be removed.
bool expressionsReductionState::isBindsRemovingWalkNeeded() const {
  if (variablesWithValues_ != 0) return true;
  bool removable = false;
  variables_.forEach([&](const variableRecord& record) {
    removable = removable || (record.bindCount == 1 && record.removable && !record.speciallyHandled);
  });
  return removable;
}

// Creates the record if needed, so the order relative to bind registration does not matter. The
// flag blocks removal until clearAll.
void expressionsReductionState::registerSpeciallyHandledVariable(variableInfo* variable) {
  variables_[keyOf(variable)].speciallyHandled = true;
}

bool expressionsReductionState::isSpeciallyHandledVariable(variableInfo* variable) const {
  const variableRecord* record = variables_.find(keyOf(variable));
  return record && record->speciallyHandled;
}

bool expressionsReductionState::registerTermReference(eTree::eTermReferenceInfo* reference) {
  // The set rejects repeats, while the list keeps the references for resetting between passes.
  // True means a first meeting, and only then is the label cleared.
  if (!termReferenceSet_.insert(reference).second) return false;
  reference->visitLabel(nullptr);
  termReferences_.push_back(reference);
  return true;
}

std::optional<calculate::termValue>
expressionsReductionState::_tryGetAlreadyNotCalculatedValue(const eTree::eTerm* term) const {
  const eTree::eFormulaInfo* info = eTree::eTools::_tryGetTermInfo(term);
  if (!info) return std::nullopt;
  // Results are keyed by the term's info, so a rebuilt term that keeps the same info finds the
  // earlier failure and need not be calculated again.
  const auto found = notCalculated_.find(info);
  if (found == notCalculated_.end()) return std::nullopt;
  return found->second;
}

void expressionsReductionState::registerNotCalculatedTerm_IfAny(const eTree::eTerm* term,
                                                                const calculate::termValue& value) {
  // Only failed calculations are remembered, and emplace keeps the first result stored for an
  // info.
  if (!isNotCalculatedValue(value)) return;
  if (const eTree::eFormulaInfo* info = eTree::eTools::_tryGetTermInfo(term))
    notCalculated_.emplace(info, value);
}

bool expressionsReductionState::isNotCalculatedValue(const calculate::termValue& value) {
  return value.kind == calculate::termValue::Kind::nocalculate ||
         value.kind == calculate::termValue::Kind::fatalerror;
}

// Clears the labels left by the previous pass but keeps the registrations, so
// registerTermReference still returns false for these references.
void expressionsReductionState::prepareTermReferenceInfoForNextPass() {
  for (eTree::eTermReferenceInfo* reference : termReferences_) reference->visitLabel(nullptr);
}

void expressionsReductionState::errorAndContinue_local(const basicTypes::cursor& at,
                                                       const message::message& m) const {
  if (diagnostics_isenabled) messageMgr::errorAndContinue(at, m);
}

void expressionsReductionState::warning_local(const basicTypes::cursor& at, const message::message& m) const {
  if (diagnostics_isenabled) messageMgr::warning(at, m);
}

std::optional<basicTypes::cursor>
expressionsReductionState::maybeReducedVariableCursor(variableInfo* variable) const {
  const variableRecord* record = variables_.find(keyOf(variable));
  // Empty unless a scope holding a value of this variable was left while a source range was known.
  if (!record || record->reducedCursor == none) return std::nullopt;
  return reducedCursors_[record->reducedCursor];
}

} // namespace cvx::compiler
