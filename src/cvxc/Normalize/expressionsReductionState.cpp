// The per-clause state of the expression reducer: recorded variable values by local scope, bind
// registrations, specially handled variables and the shared sub-terms of a walk.

#include "cvxc/Normalize/expressionsReductionState.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <string>

namespace cvx::compiler {

std::uint32_t expressionsReductionState::keyOf(const variableInfo* variable) {
  return variable->creationNumber();
}

void expressionsReductionState::clearAll() {
  values_.clear();
  valuesByContext_.clear();
  bindings_.clear();
  speciallyHandled_.clear();
  termReferences_.clear();
  termReferenceSet_.clear();
  maybeReducedCursors_.clear();
  notCalculated_.clear();
  mustMatchReported_.clear();
  currentcontextidentifier = 1;
  currentcontextcursoropt.reset();
  currentreducemode = reduceMode::rm_none;
  diagnostics_isenabled = true;
  needscheckthis = false;
  isusedthis = false;
}

expressionsReductionState::savedScope expressionsReductionState::enterLocalScope(const eTree::eTerm* term) {
  const savedScope saved{currentcontextidentifier, currentcontextcursoropt};
  ++currentcontextidentifier;
  const basicTypes::cursor at = eTree::eTools::_getCursor_eTerm(term);
  if (!basicTypes::isPredefinedCursor(at)) currentcontextcursoropt = at;
  return saved;
}

void expressionsReductionState::leaveLocalScope(const savedScope& saved) {
  const std::uint32_t left = currentcontextidentifier;
  const std::optional<basicTypes::cursor> range = currentcontextcursoropt;
  currentcontextidentifier = saved.identifier;
  currentcontextcursoropt = saved.range;
  const auto recorded = valuesByContext_.find(left);
  if (recorded == valuesByContext_.end()) return;
  for (variableInfo* variable : recorded->second) {
    std::vector<recordedValue>& entries = values_[keyOf(variable)];
    std::erase_if(entries, [&](const recordedValue& v) { return v.context == left; });
    if (entries.empty()) values_.erase(keyOf(variable));
    if (range) maybeReducedCursors_[keyOf(variable)] = *range;
  }
  valuesByContext_.erase(recorded);
}

void expressionsReductionState::addUniqueVariableValue_InCurrentContext(variableInfo* variable,
                                                                        const eTree::eTerm* value) {
  if (const eTree::eTerm* visible = _tryGetVariableValue_InCurrentContext(variable))
    messageMgr::internalErrorf(
        eTree::eTools::_getCursor_eTerm(value), u"Variable '%' already has value '%' in context '%'",
        std::u16string(variable->name()), eTree::dumpNode(visible), currentcontextidentifier);
  values_[keyOf(variable)].push_back({currentcontextidentifier, value});
  valuesByContext_[currentcontextidentifier].push_back(variable);
}

const eTree::eTerm*
expressionsReductionState::_tryGetVariableValue_InCurrentContext(variableInfo* variable) const {
  const auto entries = values_.find(keyOf(variable));
  if (entries == values_.end()) return nullptr;
  for (const recordedValue& v : entries->second)
    if (v.context <= currentcontextidentifier) return v.value;
  return nullptr;
}

void expressionsReductionState::registerVariableBinding(variableInfo* variable, bool removable) {
  const auto [entry, added] = bindings_.try_emplace(keyOf(variable), binding{1, removable});
  if (!added) entry->second = binding{entry->second.count + 1, entry->second.removable || removable};
}

void expressionsReductionState::markVariableBindingRegistrationAsUnremovable_IfAny(variableInfo* variable) {
  const auto entry = bindings_.find(keyOf(variable));
  if (entry != bindings_.end()) entry->second.removable = false;
}

bool expressionsReductionState::variableBindingCanBeRemoved(variableInfo* variable) const {
  const auto entry = bindings_.find(keyOf(variable));
  return entry != bindings_.end() && entry->second.count == 1 && entry->second.removable &&
         !isSpeciallyHandledVariable(variable);
}

bool expressionsReductionState::isBindsRemovingWalkNeeded() const {
  if (!values_.empty()) return true;
  for (const auto& [key, entry] : bindings_)
    if (entry.count == 1 && entry.removable && speciallyHandled_.count(key) == 0) return true;
  return false;
}

void expressionsReductionState::registerSpeciallyHandledVariable(variableInfo* variable) {
  speciallyHandled_.emplace(keyOf(variable), variable);
}

bool expressionsReductionState::isSpeciallyHandledVariable(variableInfo* variable) const {
  return speciallyHandled_.count(keyOf(variable)) != 0;
}

bool expressionsReductionState::registerTermReference(eTree::eTermReferenceInfo* reference) {
  if (!termReferenceSet_.insert(reference).second) return false;
  reference->visitLabel(nullptr);
  termReferences_.push_back(reference);
  return true;
}

std::optional<calculate::termValue>
expressionsReductionState::_tryGetAlreadyNotCalculatedValue(const eTree::eTerm* term) const {
  const eTree::eFormulaInfo* info = eTree::eTools::_tryGetTermInfo(term);
  if (!info) return std::nullopt;
  const auto found = notCalculated_.find(info);
  if (found == notCalculated_.end()) return std::nullopt;
  return found->second;
}

void expressionsReductionState::registerNotCalculatedTerm_IfAny(const eTree::eTerm* term,
                                                                const calculate::termValue& value) {
  if (!isNotCalculatedValue(value)) return;
  if (const eTree::eFormulaInfo* info = eTree::eTools::_tryGetTermInfo(term))
    notCalculated_.emplace(info, value);
}

bool expressionsReductionState::isNotCalculatedValue(const calculate::termValue& value) {
  return value.kind == calculate::termValue::Kind::nocalculate ||
         value.kind == calculate::termValue::Kind::fatalerror;
}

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
  const auto entry = maybeReducedCursors_.find(keyOf(variable));
  if (entry == maybeReducedCursors_.end()) return std::nullopt;
  return entry->second;
}

} // namespace cvx::compiler
