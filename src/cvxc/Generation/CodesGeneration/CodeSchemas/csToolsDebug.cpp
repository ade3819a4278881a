// Debug tools of the schemas (see csToolsDebug.h).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::csTools {

using namespace eTree;

// Turns variable locations into their debug information, codes terms inside debug variable scopes
// and emits source line markers. The scope functions share one pattern: open a scope on the
// parameter's debug scopes, code the term through basicCodeSchemas, close the scope and hand back
// the term's continued mode unchanged. The marker functions differ only in where the cursor comes
// from and which end of it they choose; code_CursorIfPresent_internal alone decides whether a line
// number is emitted.
variableInfo* _deb_TryGetVariableInfo(const eLocation* location) {
  if (!is<eLocation::variablename>(location) && !is<eLocation::ellipsis>(location)) return nullptr;
  return location->info->_getVariableInfo();
}

variableInfo_deb* _deb_TryGetVariableDebugInfo(const eLocation* location) {
  variableInfo* variable = _deb_TryGetVariableInfo(location);
  // A location without variable information yields null here too, so callers have a single null
  // case to test.
  return variable ? variable->_needs2DebugInfo() : nullptr;
}

basicTypes::continuedMode _code_NestedScope(const eCursorInfo* owner, const eTerm* term,
                                            schemaParameter& parameter) {
  // Open and close must stay paired around the coding of the term, since nested terms may open
  // scopes of their own in between.
  parameter.debugScopes().openVariableScope(owner);
  basicTypes::continuedMode mode = basicCodeSchemas::_code_Term(term, parameter);
  parameter.debugScopes().closeVariableScope();
  return mode;
}

basicTypes::continuedMode _code_NestedScope_asBranch(const eBaseInfo* owner, const eTerm* term,
                                                     schemaParameter& parameter) {
  // The branch encloses the whole debug scope: it is entered before the scope opens and left only
  // after the scope has closed.
  variables().enterBranch();
  basicTypes::continuedMode mode = _code_NestedScope(owner, term, parameter);
  variables().leaveBranch();
  return mode;
}

basicTypes::continuedMode _code_NestedScope_WithVariablesProlongation(const eBaseInfo* owner,
                                                                      const eTerm* term,
                                                                      schemaParameter& parameter) {
  parameter.debugScopes().openVariableScope_andProlongClosedVariables(owner);
  basicTypes::continuedMode mode = basicCodeSchemas::_code_Term(term, parameter);
  parameter.debugScopes().closeVariableScope();
  return mode;
}

void code_StartCursor(const basicTypes::cursor& position) {
  code_CursorIfPresent_internal(position, true, std::nullopt);
}
void code_StartCursor_eTerm(const eTerm* term) {
  code_CursorIfPresent_internal(eTools::_getCursor_eTerm(term), true, std::nullopt);
}
void code_StartCursor_eBaseInfo(const eBaseInfo* info) {
  code_CursorIfPresent_internal(info->_getCursor(), true, std::nullopt);
}
void code_EndCursor_eTerm(const eTerm* term) {
  code_CursorIfPresent_internal(eTools::_getCursor_eTerm(term), false, std::nullopt);
}
void code_EndCursor_eBaseInfo(const eBaseInfo* info) {
  code_CursorIfPresent_internal(info->_getCursor(), false, std::nullopt);
}
void code_EndCursorWithCheck_eBaseInfo(const eBaseInfo* info, std::uint32_t lineLimit) {
  code_CursorIfPresent_internal(info->_getCursor(), false, lineLimit);
}

void code_CursorIfPresent_internal(const basicTypes::cursor& position, bool start,
                                   std::optional<std::uint32_t> lineLimit) {
  if (!compilerState::isAnyDebugOn() || basicTypes::isPredefinedCursor(position)) return;
  std::uint32_t line = (start ? position.start : position.end) >> 12;
  if (lineLimit && line >= *lineLimit) return;
  cgen::VI_Code_LineNo(line);
}

} // namespace cvx::compiler::Generation::csTools
