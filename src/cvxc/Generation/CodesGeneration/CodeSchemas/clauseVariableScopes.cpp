// Debug variable scopes and last clause lines of the coded clause (see clauseVariableScopes.h).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/clauseVariableScopes.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

#include <algorithm>

namespace cvx::compiler::Generation {

using namespace eTree;
using kind = cgen::eAddressRange::startOrEndKind;

// Moves variables of a clause between a list of open records and a list of closed ones as scopes
// open and close, and has the back end report the code offsets where live intervals start and end.
// A binding or a close goes through mark to a program-counter instruction that holds a
// rangeReport, whose set later writes the offset into the range. startClause must come first,
// expandVariables2UpperLevelScope after the construct's scopes are closed, and clauseTranslated
// only once the offsets have been reported. The last-line methods work apart from this, on two
// line lists of their own.
void clauseVariableScopes::rangeReport::set(std::uint32_t codeOffset, kind what) {
  range_->set(codeOffset, static_cast<std::uint32_t>(what));
}

// Leaves reports_ alone: instructions hold pointers into that map, and only clauseTranslated may
// empty it.
void clauseVariableScopes::startClause(eClauseInfo* clause) {
  opened_.clear();
  closed_.clear();
  enclosing_.clear();
  current_ = nullptr;
  codedLastLines_.clear();
  lastLines_.clear();
  for (std::uint32_t line : clause->deb_LastClauseLineNo_list()) lastLines_.push_back(line);
}

void clauseVariableScopes::clauseTranslated() {
  reports_.clear();
}

void clauseVariableScopes::openVariableScope(scope owner) {
  if (!compilerState::isDebugFull()) return;
  // The outermost scope pushes nothing, so an empty enclosing_ tells closeVariableScope_internal
  // that no scope remains around the one it closes.
  if (current_) enclosing_.push_back(current_);
  current_ = owner;
}

void clauseVariableScopes::openVariableScope_andProlongClosedVariables(scope owner) {
  if (!compilerState::isDebugFull()) return;
  openVariableScope(owner);
  std::vector<closedRecord> kept;
  for (const closedRecord& record : closed_) {
    // The closed record is dropped together with its count, so the next close under this owner
    // counts from 1 again.
    if (record.owner == owner)
      opened_.push_back({owner, record.variable, record.outputAlias});
    else
      kept.push_back(record);
  }
  closed_ = std::move(kept);
}

void clauseVariableScopes::closeVariableScope_internal(bool isClauseScope) {
  if (!compilerState::isDebugFull()) return;
  scope closing = currentScope(u"closeVariableScope");
  std::vector<openRecord> kept, closing_;
  // Records are picked by owner and not by position, because a variable of an enclosing scope may
  // have been opened after one of this scope.
  for (const openRecord& record : opened_) (record.owner == closing ? closing_ : kept).push_back(record);
  opened_ = std::move(kept);
  for (const openRecord& record : closing_) {
    registerClosedVariable(closing, record.variable, record.outputAlias);
    record.variable->makeVisibleAtClauseEnd(isClauseScope);
  }
  if (enclosing_.empty()) {
    current_ = nullptr;
  } else {
    current_ = enclosing_.back();
    enclosing_.pop_back();
  }
}

void clauseVariableScopes::registerVariableBinding_inCurrentScope(const eLocation* location,
                                                                  bool outputAlias) {
  if (!compilerState::isDebugFull()) return;
  if (variableInfo_deb* variable = csTools::_deb_TryGetVariableDebugInfo(location))
    registerVariableBinding_byInfoInCurrentScope(variable, outputAlias);
}

// Needs full debug information but does not test for it: without it openVariableScope opens
// nothing, and currentScope would report an internal error.
void clauseVariableScopes::registerVariableBinding_byInfoInCurrentScope(variableInfo_deb* variable,
                                                                        bool outputAlias) {
  // The search covers the enclosing scopes too. A variable already open there keeps its owner and
  // gets no second record, but this binding still emits a start mark.
  bool isOpen = std::any_of(opened_.begin(), opened_.end(),
                            [variable](const openRecord& record) { return record.variable == variable; });
  if (!isOpen) appendOpen(currentScope(u"registerVariableBinding"), variable, outputAlias);
  mark(variable, kind::startkind);
}

void clauseVariableScopes::unregisterVariableBinding_inCurrentScope(const eLocation* location) {
  if (!compilerState::isDebugFull()) return;
  variableInfo_deb* variable = csTools::_deb_TryGetVariableDebugInfo(location);
  if (!variable) return;
  scope owner = currentScope(u"unregisterVariableBinding");
  // Only a record of the current scope qualifies; a variable opened by an enclosing scope stays
  // open and gets no end mark.
  auto found = std::find_if(opened_.begin(), opened_.end(), [&](const openRecord& record) {
    return record.owner == owner && record.variable == variable;
  });
  if (found == opened_.end()) return;
  bool outputAlias = found->outputAlias;
  opened_.erase(found);
  registerClosedVariable(owner, variable, outputAlias);
}

// With branches = 2, a variable closed in both scopes has count 2 and reopens unmarked. One with
// count 1 reopens with a start mark if it is an output alias and otherwise stays in closed_. The
// reopened variables go to current_, which must therefore already be the enclosing scope.
void clauseVariableScopes::expandVariables2UpperLevelScope(scope owner, std::uint32_t branches) {
  if (!compilerState::isDebugFull() || !current_) return;
  std::vector<closedRecord> kept;
  for (const closedRecord& record : closed_) {
    if (record.owner == owner && record.count == branches)
      appendOpen(current_, record.variable, record.outputAlias);
    else
      kept.push_back(record);
  }
  closed_.clear();
  for (const closedRecord& record : kept) {
    if (record.owner == owner && record.outputAlias) {
      appendOpen(current_, record.variable, true);
      mark(record.variable, kind::startkind);
    } else {
      closed_.push_back(record);
    }
  }
}

void clauseVariableScopes::registerClosedVariable(scope owner, variableInfo_deb* variable, bool outputAlias) {
  std::uint32_t count = 1;
  auto found = std::find_if(closed_.begin(), closed_.end(), [&](const closedRecord& record) {
    return record.owner == owner && record.variable == variable;
  });
  // One record per owner and variable carries the count: the first branch stores 1, the second
  // replaces it with 2. The count is read before erase invalidates the iterator, and the newest
  // outputAlias wins.
  if (found != closed_.end()) {
    count = found->count + 1;
    closed_.erase(found);
  }
  closed_.push_back({owner, variable, count, outputAlias});
  mark(variable, kind::endkind);
}

void clauseVariableScopes::appendOpen(scope owner, variableInfo_deb* variable, bool outputAlias) {
  opened_.push_back({owner, variable, outputAlias});
}

clauseVariableScopes::scope clauseVariableScopes::currentScope(const char16_t* operation) const {
  if (!current_)
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s::%s: no variable scope is open",
                               u"schemaParameter", operation);
  return current_;
}

void clauseVariableScopes::mark(variableInfo_deb* variable, kind what) {
  markAddressRange(variable, what);
}

void clauseVariableScopes::markAddressRange(eAddressRange* range, kind what) {
  // A range has one report however many marks it gets. Its address goes to the back end and stays
  // valid while the map grows, since unordered_map does not move elements when it rehashes.
  rangeReport& report = reports_.try_emplace(range, range).first->second;
  cgen::VI_Code_ProgramCounter(&report, what);
}

void clauseVariableScopes::deb_maybeCodeLastClauseLineNo(const eBaseInfo* info) {
  if (compilerState::isAnyDebugOn()) registerAndMaybeCode_ifLastClauseLine(info->_getCursor(), true);
}

void clauseVariableScopes::deb_RegisterCodedLineNo_ifLast(const basicTypes::cursor& position) {
  if (compilerState::isAnyDebugOn()) registerAndMaybeCode_ifLastClauseLine(position, false);
}

void clauseVariableScopes::registerAndMaybeCode_ifLastClauseLine(const basicTypes::cursor& position,
                                                                 bool emit) {
  if (position.end == basicTypes::predefinedPosition) return;
  std::uint32_t line = position.end >> 12;
  if (std::find(lastLines_.begin(), lastLines_.end(), line) == lastLines_.end()) return;
  // Emitted before the duplicate test, so a line reached twice is marked twice but recorded once.
  if (emit) cgen::VI_Code_LineNo(line);
  if (std::find(codedLastLines_.begin(), codedLastLines_.end(), line) == codedLastLines_.end())
    codedLastLines_.insert(codedLastLines_.begin(), line);
}

// Does not record what it emits, so a second call would repeat the markers. The clause body calls
// it once, and only when its mode is a continued one.
void clauseVariableScopes::deb_codeSkippedLastClauseLineNumbers() const {
  if (!compilerState::isAnyDebugOn()) return;
  for (std::uint32_t line : lastLines_)
    if (std::find(codedLastLines_.begin(), codedLastLines_.end(), line) == codedLastLines_.end())
      cgen::VI_Code_LineNo(line);
}

} // namespace cvx::compiler::Generation
