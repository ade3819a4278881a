// The state of the expression reducer while it reduces one clause: the constant values recorded
// for variables in the local scopes being walked, how often each reducible variable is bound and
// whether its bind may go, the variables whose binds always stay, the shared sub-terms already
// walked, and the ranges of scopes whose recorded values were dropped. Cleared before and after
// every clause; one object per reducer, never shared between threads.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/creationNumberTable.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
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

  // Room for the records of a clause of that many variables.
  void expectVariables(std::size_t count) { variables_.reserve(count); }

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
  bool isAnyVariableBindingInfoPresent() const { return boundVariables_ != 0; }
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
  // While the parts left in a closure are reduced again: their terms share their informations with
  // the lifted clause, which is already reduced, so nothing may change their types.
  bool closurepartsagain = false;
  bool needscheckthis = false;
  bool isusedthis = false;

private:
  static constexpr std::uint32_t none = ~std::uint32_t{0};
  // A value recorded for a variable in a context, and the variable's next one in recording order.
  struct recordedValue {
    std::uint32_t context;
    std::uint32_t next;
    const eTree::eTerm* value;
  };
  // What the clause knows of one variable: its first recorded value, how often it was bound and
  // whether that bind may go, whether it is specially handled, and the range of the last scope
  // whose end dropped a value of it (an index into reducedCursors_).
  struct variableRecord {
    std::uint32_t firstValue = none;
    std::uint32_t bindCount = 0;
    std::uint32_t reducedCursor = none;
    bool removable = false;
    bool speciallyHandled = false;
  };
  static std::uint32_t keyOf(const variableInfo* variable);

  // Per variable (by creation number) its record; the recorded values; per context (contexts are
  // nesting depths) the variables that recorded a value there.
  creationNumberTable<variableRecord> variables_;
  std::vector<recordedValue> values_;
  std::vector<basicTypes::cursor> reducedCursors_;
  std::vector<eTree::smallVector<variableInfo*, 4>> valuesByContext_;
  std::uint32_t variablesWithValues_ = 0;
  std::uint32_t boundVariables_ = 0;
  std::vector<eTree::eTermReferenceInfo*> termReferences_;
  std::unordered_set<const eTree::eTermReferenceInfo*> termReferenceSet_; // membership only
  // Looked up by information object only, never walked in order.
  std::unordered_map<const eTree::eBaseInfo*, calculate::termValue> notCalculated_;
  std::unordered_set<const eTree::eBaseInfo*> mustMatchReported_;
};

} // namespace cvx::compiler
