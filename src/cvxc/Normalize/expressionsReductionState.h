// The state of the expression reducer while it reduces one clause: the constant values recorded
// for variables in the local scopes being walked, how often each reducible variable is bound and
// whether its bind may go, the variables whose binds always stay, the shared sub-terms already
// walked, and the ranges of scopes whose recorded values were dropped. Cleared before and after
// every clause; one object per reducer, never shared between threads.
#pragma once

#include "cvxc/compiler/Support/message/message.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler {

class variableInfo;

class expressionsReductionState {
public:
  enum class reduceMode : std::uint8_t { rm_none = 1, rm_simplification, rm_bindsremoving };

  struct savedScope {
    std::uint32_t identifier;
    std::optional<basicTypes::cursor> range;
  };

  expressionsReductionState() { clearAll(); }

  // Empties the per-clause records; context 1, no mode, diagnostics on, no THIS check.
  void clearAll();

  // A local scope inside the current one; its range is the term's when the term has a position.
  savedScope enterLocalScope(const eTree::eTerm* term);
  // Back to the saved scope: the values recorded in the scope left are dropped, each variable
  // remembering the range of that scope when it had one.
  void leaveLocalScope(const savedScope& saved);

  // Records the variable's value in the current scope; an internal error when a value is visible.
  void addUniqueVariableValue_InCurrentContext(variableInfo* variable, const eTree::eTerm* value);
  // The value recorded first for the variable in this scope or one around it; nullptr when none.
  const eTree::eTerm* _tryGetVariableValue_InCurrentContext(variableInfo* variable) const;

  void registerVariableBinding(variableInfo* variable, bool removable);
  void markVariableBindingRegistrationAsUnremovable_IfAny(variableInfo* variable);
  // Bound once, removable, and not specially handled.
  bool variableBindingCanBeRemoved(variableInfo* variable) const;
  bool isAnyVariableBindingInfoPresent() const { return !bindings_.empty(); }
  // After the first walk: whether a second walk can change the clause. It removes only binds
  // that can be removed now (the second walk registers no binds, it only makes them unremovable)
  // and puts in only values still recorded; the rest of it does again what the first walk did.
  bool isBindsRemovingWalkNeeded() const;

  void registerSpeciallyHandledVariable(variableInfo* variable);
  bool isSpeciallyHandledVariable(variableInfo* variable) const;

  // A shared sub-term met in the current walk; its visit mark is cleared for the next walk. True
  // on the first meeting in the clause.
  bool registerTermReference(eTree::eTermReferenceInfo* reference);
  void prepareTermReferenceInfoForNextPass();

  // Reports while diagnostics are enabled; nothing otherwise.
  void errorAndContinue_local(const basicTypes::cursor& at, const message::message& m) const;
  void warning_local(const basicTypes::cursor& at, const message::message& m) const;

  std::optional<basicTypes::cursor> maybeReducedVariableCursor(variableInfo* variable) const;

  // The result of an earlier calculation of the term (by its information) that gave nothing or an
  // error, so that the second walk neither calculates it again nor repeats its reports.
  std::optional<calculate::termValue> _tryGetAlreadyNotCalculatedValue(const eTree::eTerm* term) const;
  void registerNotCalculatedTerm_IfAny(const eTree::eTerm* term, const calculate::termValue& value);
  static bool isNotCalculatedValue(const calculate::termValue& value);
  // True the first time for the information object: a must-match failure is reported once.
  bool firstMustMatchReport(const eTree::eBaseInfo* info) { return mustMatchReported_.insert(info).second; }

  std::uint32_t currentcontextidentifier = 1;
  std::optional<basicTypes::cursor> currentcontextcursoropt;
  reduceMode currentreducemode = reduceMode::rm_none;
  bool diagnostics_isenabled = true;
  bool needscheckthis = false;
  bool isusedthis = false;

private:
  struct recordedValue {
    std::uint32_t context;
    const eTree::eTerm* value;
  };
  struct binding {
    std::uint32_t count;
    bool removable;
  };
  static std::uint32_t keyOf(const variableInfo* variable);

  // Per variable (by creation number) its values in recording order; per context the variables
  // that recorded a value there.
  std::map<std::uint32_t, std::vector<recordedValue>> values_;
  std::map<std::uint32_t, std::vector<variableInfo*>> valuesByContext_;
  std::map<std::uint32_t, binding> bindings_;
  std::map<std::uint32_t, variableInfo*> speciallyHandled_;
  std::vector<eTree::eTermReferenceInfo*> termReferences_;
  std::unordered_set<const eTree::eTermReferenceInfo*> termReferenceSet_; // membership only
  std::map<std::uint32_t, basicTypes::cursor> maybeReducedCursors_;
  // Looked up by information object only, never walked in order.
  std::unordered_map<const eTree::eBaseInfo*, calculate::termValue> notCalculated_;
  std::unordered_set<const eTree::eBaseInfo*> mustMatchReported_;
};

} // namespace cvx::compiler
