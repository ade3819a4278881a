// What the debugger needs of one coded clause, kept while its body is coded:
// - variable live ranges (full debug information only): which variables are open (bound and valid)
//   in which nested scope; a binding emits a start mark of the variable, closing a scope an end
//   mark of each variable open in it. A scope is named by the information object of the construct
//   that opens it; both branches of a disjunction use the disjunction's, and a close count tells in
//   how many of them a variable was bound. After the construct, the variables bound in every
//   branch are open in the enclosing scope without a new mark, so their last interval extends.
// - last clause lines (any debug information): a line marker for each line on which a source
//   clause of the coded clause ends; lines that no schema marked get one at the end of the body.
// Without debug information nothing is recorded and no mark is emitted.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::Generation {

class clauseVariableScopes {
public:
  using scope = const eTree::eCursorInfo*; // identity only

  // A new clause: no records, no scopes; its last lines loaded.
  void startClause(eTree::eClauseInfo* clause);
  // The back end has translated the clause: the mark reports may go.
  void clauseTranslated();

  void openVariableScope(scope owner);
  // Opens the scope and makes the variables closed in an earlier scope of the same identity open
  // again (no mark).
  void openVariableScope_andProlongClosedVariables(scope owner);
  void closeVariableScope() { closeVariableScope_internal(false); }
  // Closes the clause scope: the variables still open are visible at the clause's end.
  void closeClauseVariableScope() { closeVariableScope_internal(true); }
  // No scope is current (code outside the clause's scopes follows); the records stay.
  void unsetCurrentScope() { current_ = nullptr; }
  // A program-counter mark through which the back end reports the offset to the range.
  void markAddressRange(eTree::eAddressRange* range, cgen::eAddressRange::startOrEndKind kind);

  // The variable's binding; `outputAlias`: it stands for an output argument of the clause.
  void registerVariableBinding_inCurrentScope(const eTree::eLocation* location, bool outputAlias);
  void registerVariableBinding_byInfoInCurrentScope(eTree::variableInfo_deb* variable, bool outputAlias);
  void unregisterVariableBinding_inCurrentScope(const eTree::eLocation* location);
  // After a construct whose `branches` branches were coded in scopes named `owner`: variables
  // bound in all of them are open in the current scope (no mark); output aliases bound in some
  // are opened with a start mark; the others stay closed.
  void expandVariables2UpperLevelScope(scope owner, std::uint32_t branches);

  // Last clause lines: a marker when the info's end is a last line (any debug information).
  void deb_maybeCodeLastClauseLineNo(const eTree::eBaseInfo* info);
  // Records the cursor's end line as coded when it is a last line; no marker (the instruction that
  // carries the cursor is marked by the back end).
  void deb_RegisterCodedLineNo_ifLast(const basicTypes::cursor& position);
  // Markers for the last lines no schema marked, in their order.
  void deb_codeSkippedLastClauseLineNumbers() const;

private:
  struct openRecord {
    scope owner;
    eTree::variableInfo_deb* variable;
    bool outputAlias;
  };
  struct closedRecord {
    scope owner;
    eTree::variableInfo_deb* variable;
    std::uint32_t count;
    bool outputAlias;
  };
  // A variable's or the clause's address range as the back end's program-counter instructions
  // report to it.
  class rangeReport final : public cgen::eAddressRange_interface {
  public:
    explicit rangeReport(eTree::eAddressRange* range) : range_(range) {}
    void set(std::uint32_t codeOffset, cgen::eAddressRange::startOrEndKind kind) override;

  private:
    eTree::eAddressRange* range_;
  };

  void closeVariableScope_internal(bool isClauseScope);
  void registerClosedVariable(scope owner, eTree::variableInfo_deb* variable, bool outputAlias);
  void appendOpen(scope owner, eTree::variableInfo_deb* variable, bool outputAlias);
  scope currentScope(const char16_t* operation) const;
  void mark(eTree::variableInfo_deb* variable, cgen::eAddressRange::startOrEndKind kind);
  void registerAndMaybeCode_ifLastClauseLine(const basicTypes::cursor& position, bool emit);

  std::vector<openRecord> opened_;
  std::vector<closedRecord> closed_;
  std::vector<scope> enclosing_; // innermost last
  scope current_ = nullptr;
  std::vector<std::uint32_t> lastLines_;
  std::vector<std::uint32_t> codedLastLines_;
  // The reports through which the back end sets each marked variable's address range; they live
  // until the clause is translated. Looked up by identity only: nothing is ordered by them.
  std::unordered_map<eTree::eAddressRange*, rangeReport> reports_;
};

} // namespace cvx::compiler::Generation
