// Traps: try <goal> catch <error> do <handler>.
//
//   T := trap top; [S := esp]; stacktrap Catch; <goal>; trap top := T; [localcut S]; jmp End;
//   Catch: backentry; <error> := the error object; <handler>; End:
// S is saved only when the goal cannot leave a backtrack point: then the local cut drops the trap
// frame from the stack. Otherwise the frame stays below the goal's backtrack points, each of which
// holds it as its trap top, so backtracking into the goal traps its errors again. While the goal
// is coded the back end's frame size counts the trap frame and the backtrack records of the
// disjunctions around it (20 bytes each).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/builtinPredicatesCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/controlSchemaTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;

constexpr std::uint32_t trapRecordSize = 20;
constexpr std::uint32_t backTrackRecordSize = 20;

void assignExitCode_IfNeed(const eLocation* error) {
  if (is<eLocation::anonymous>(error)) return;
  if (!is<eLocation::variablename>(error))
    messageMgr::internalError(eTools::_getCursor_eLocation(error), u"assignExitCode_IfNeed",
                              u": Illegal location for exit code '", eTools::_location2Message(error), u"'");
  csTools::code_ExceptionId2Variable_OnTrapEntry(error);
}

// A term coded in a new cut scope that carries the enclosing scope's registration, when there is
// one; as it is otherwise.
cm codeInEnclosingCutScopeKind(const eBaseInfo* owner, const eTerm* term, bool nested,
                               schemaParameter& parameter) {
  const auto& scope = parameter.tryGetInfo_insideCutScope();
  if (!scope)
    return nested ? csTools::_code_NestedScope(owner, term, parameter)
                  : basicCodeSchemas::_code_Term(term, parameter);
  std::optional<schemaParameter::cutRegistration> registration = scope->registration;
  schemaParameter::cutScopeGuard inner(parameter, std::move(registration));
  return nested ? csTools::_code_NestedScope(owner, term, parameter)
                : basicCodeSchemas::_code_Term(term, parameter);
}

} // namespace

cm _code_Trap(eFormulaInfo* info, const eTerm* goal, const eLocation* error, const eTerm* handler,
              schemaParameter& parameter) {
  csTools::code_StartCursor_eTerm(goal);
  const eLocation* savedTrap = variables()._createAddressTempVariable();
  csTools::code_SaveTrapTop(savedTrap);
  const eLocation* savedStack = nullptr;
  if (!controlSchemaTools::analysedCutModeOf(goal).Backtrack) {
    savedStack = variables()._createAddressTempVariable();
    virType::code_SaveESP(savedStack);
  }
  cgen::LocalLabel* catchLabel = cgen::GEN_CreateLocalLabel();
  virType::code_StackTrap_cursor(catchLabel, eTools::_getCursor_eTerm(goal));
  cm goalMode;
  {
    std::uint64_t bytes =
        trapRecordSize + std::uint64_t{parameter.or_withStkbNestedLevel()} * backTrackRecordSize;
    if (bytes > 0x7FFFFFFF)
      messageMgr::internalError(info->_getCursor(), u"updateFrameSize_Up", u": Frame size overflow");
    auto delta = static_cast<std::int32_t>(bytes);
    cgen::VI_Code_UpdateFrameSize(delta);
    {
      schemaParameter::orLevelResetGuard level(parameter);
      goalMode = codeInEnclosingCutScopeKind(info, goal, false, parameter);
    }
    cgen::VI_Code_UpdateFrameSize(-delta);
  }
  cgen::LocalLabel* end = nullptr;
  if (csTools::isContinuedCodes(goalMode)) {
    if (savedStack)
      basicCodeSchemas::code_RemoveInternalBackTrackPoint(savedTrap, nullptr, savedStack);
    else
      csTools::code_LoadTrapTop(savedTrap);
    csTools::code_EndCursor_eTerm(goal);
    end = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_Jmp(end);
  } else {
    csTools::code_EndCursor_eTerm(goal);
  }
  cgen::VI_Code_LabelDef_cursor(catchLabel, virType::viCursorOf(eTools::_getCursor_eTerm(handler)));
  cgen::VI_Code_BackEntry();
  assignExitCode_IfNeed(error);
  cm handlerMode = codeInEnclosingCutScopeKind(info, handler, true, parameter);
  csTools::code_EndCursor_eBaseInfo(info);
  if (end) cgen::VI_Code_LabelDef(end);
  // A goal that leaves backtrack points restores the trap top again each time it is resumed after
  // the construct: its slot stays the goal's until the clause ends.
  if (savedStack) {
    variables().releaseTempVariable(savedStack);
    variables().releaseTempVariable(savedTrap);
  }
  return csTools::_continuedMode_TRAP(goalMode, handlerMode);
}

} // namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas
