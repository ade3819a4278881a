// Control flow of a clause body: conjunction, disjunction, cut, cut scope, succeed and fail.
//
// A disjunction pushes a backtrack record that resumes at its right operand:
//   stackback2 Right; <left>; [jmp End]; Right: backentry; <right>; End:
// unless its left operand qualifies for inline backtracking (and the or leaves no backtrack point):
//   <left, whose tests jump to Right>; [jmp End]; Right: <right>; End:
// A cut outside every cut scope is the clause's own cut; inside one it cuts back to the stack
// pointer that the scope saved on entry, so it drops only the backtrack points newer than that.
// Each operand of a disjunction is coded in a branch and a debug variable scope of its own, both
// named by the disjunction; afterwards the variables bound in both are open in the enclosing scope.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

#include <algorithm>

namespace cvx::compiler::Generation::basicCodeSchemas {

namespace {

using namespace eTree;

bool isCodelessCut(const eTerm* term) {
  return is<eTerm::cutterm>(term) && !as<eTerm::cutterm>(term).info->needsCodesGeneration();
}

void code_Or_LeftEnd(continuedMode leftMode, cgen::LocalLabel* end, const basicTypes::cursor& left,
                     schemaParameter& parameter) {
  parameter.debugScopes().deb_RegisterCodedLineNo_ifLast(left);
  if (csTools::isContinuedCodes(leftMode)) cgen::VI_Code_Jmp(end);
}

// Places the right operand's label; true when it carries the right operand's position (not for the
// `succeed` that ends a foreach loop's disjunction).
bool _code_DefineRightOrPartLabel(cgen::LocalLabel* label, const eTerm* right) {
  if (is<eTerm::succeedterm>(right) && as<eTerm::succeedterm>(right).info->isForeachTemplate()) {
    cgen::VI_Code_LabelDef(label);
    return false;
  }
  cgen::VI_Code_LabelDef_cursor(label, virType::viCursorOf(eTools::_getCursor_eTerm(right)));
  return true;
}

} // namespace

std::optional<csTools::termCollection> _tryGetOrLeftPartCollection(const eTerm* left,
                                                                   schemaParameter& parameter) {
  bool cutAllowed = !parameter.tryGetInfo_insideCutScope();
  return csTools::_tryGetCollectionForInlineBackTracking(left, cutAllowed,
                                                         csTools::termCollectionContext::tcc_or);
}

void code_FailTerm(eBaseTermInfo* info) {
  virType::code_Fail_cursor(info->_getCursor());
}

void code_SucceedTerm(eSucceedTermInfo* info) {
  if (!info->needsCodesGeneration()) return;
  const basicTypes::cursor& position =
      info->isForeachTemplate() ? basicTypes::_createPredefinedCursor() : info->_getCursor();
  cgen::viCursor at = virType::viCursorOf(position);
  cgen::LocalLabel* returnPoint = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_StartCall(returnPoint, at);
  csTools::code_Call(runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_succeed), position);
  cgen::VI_Code_LabelDef(returnPoint);
}

continuedMode _code_And(const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  // The first mode that does not continue decides; the operands after it are still coded.
  std::optional<continuedMode> stopped;
  schemaParameter::conjunctionGuard bindings(parameter);
  for (;;) {
    continuedMode leftMode;
    // A goal followed by a cut that needs no code gets its start line and the cut's last line.
    if (isCodelessCut(right)) csTools::code_StartCursor_eTerm(left);
    {
      schemaParameter::nextStatementGuard next(parameter, right);
      leftMode = _code_Term(left, parameter);
    }
    if (!stopped && !csTools::isContinuedCodes(leftMode)) stopped = leftMode;
    // The goals after it run only once it has: its binding holds for them.
    parameter.maybeSaveBinding_forOptimization(left);
    if (!is<eTerm::andterm>(right)) break;
    left = as<eTerm::andterm>(right).left;
    right = as<eTerm::andterm>(right).right;
  }
  continuedMode rightMode = _code_Term(right, parameter);
  if (isCodelessCut(right))
    parameter.debugScopes().deb_maybeCodeLastClauseLineNo(as<eTerm::cutterm>(right).info);
  return stopped ? *stopped : rightMode;
}

continuedMode _code_Or(eFormulaInfo* info, const eTerm* orTerm, const eTerm* left, const eTerm* right,
                       schemaParameter& parameter) {
  variables().enterRootBranch();
  cgen::LocalLabel* rightPart = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
  basicTypes::cursor leftPosition = eTools::_getCursor_eTerm(left);
  std::optional<csTools::termCollection> collection;
  if (!csTools::cutModeOf(orTerm).Backtrack) collection = _tryGetOrLeftPartCollection(left, parameter);
  continuedMode leftMode;
  bool rightHasPosition;
  if (collection) {
    // Inline: the left operand's tests jump to the right operand; no backtrack record.
    {
      schemaParameter::inlineBackTrackingGuard inlineGuard(parameter, {std::move(*collection), rightPart});
      csTools::code_StartCursor_eTerm(left);
      leftMode = csTools::_code_NestedScope_asBranch(info, left, parameter);
    }
    code_Or_LeftEnd(leftMode, end, leftPosition, parameter);
    rightHasPosition = _code_DefineRightOrPartLabel(rightPart, right);
  } else {
    virType::code_StackBack_2_cursor(rightPart, leftPosition);
    {
      schemaParameter::orLevelGuard level(parameter);
      leftMode = csTools::_code_NestedScope_asBranch(info, left, parameter);
    }
    code_Or_LeftEnd(leftMode, end, leftPosition, parameter);
    rightHasPosition = _code_DefineRightOrPartLabel(rightPart, right);
    cgen::VI_Code_BackEntry();
  }
  continuedMode rightMode = csTools::_code_NestedScope_asBranch(info, right, parameter);
  if (rightHasPosition) csTools::code_EndCursorWithCheck_eBaseInfo(info, parameter.lastClauseLineNo());
  cgen::VI_Code_LabelDef(end);
  parameter.debugScopes().expandVariables2UpperLevelScope(info, 2);
  variables().leaveBranch();
  return csTools::_continuedMode_OR(leftMode, rightMode);
}

namespace {
bool isRegistered(const std::optional<schemaParameter::cutRegistration>& registration, const eBaseInfo* cut) {
  return registration &&
         std::find(registration->cuts.begin(), registration->cuts.end(), cut) != registration->cuts.end();
}

void code_SetCutFlag(const schemaParameter::cutRegistration& registration) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(1));
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_DWord(), registration.flag);
}
} // namespace

void code_Cut(eBaseTermInfo* info, schemaParameter& parameter) {
  if (!info->needsCodesGeneration()) return;
  if (const auto& scope = parameter.tryGetInfo_insideCutScope()) {
    virType::code_LocalCut_cursor(scope->savedStack, info->_getCursor());
    if (isRegistered(scope->registration, info)) code_SetCutFlag(*scope->registration);
    return;
  }
  parameter.debugScopes().deb_RegisterCodedLineNo_ifLast(info->_getCursor());
  virType::code_Cut_cursor(info->_getCursor());
}

void code_DeferredCut(const std::vector<const eBaseInfo*>& cuts, schemaParameter& parameter) {
  const auto& scope = parameter.tryGetInfo_insideCutScope();
  if (!scope) {
    virType::code_Cut();
    return;
  }
  virType::code_LocalCut(scope->savedStack);
  if (std::any_of(cuts.begin(), cuts.end(), [&](const eBaseInfo* cut) { return isRegistered(scope->registration, cut); }))
    code_SetCutFlag(*scope->registration);
}

continuedMode _code_CutScope(const eTerm* term, schemaParameter& parameter) {
  schemaParameter::cutScopeGuard scope(parameter);
  return _code_Term(term, parameter);
}

continuedMode _code_CutScope_withCutRegistrationInfo(const eTerm* term,
                                                     schemaParameter::cutRegistration registration,
                                                     schemaParameter& parameter) {
  schemaParameter::cutScopeGuard scope(parameter, std::move(registration));
  return _code_Term(term, parameter);
}

void code_RemoveInternalBackTrackPoint(const eLocation* trapTop, const eLocation* backTrackTop,
                                       const eLocation* localCut) {
  if (trapTop) csTools::code_LoadTrapTop(trapTop);
  if (backTrackTop) csTools::code_LoadBackTrackTop(backTrackTop);
  if (localCut)
    virType::code_LocalCut(localCut);
  else
    virType::code_Cut();
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
