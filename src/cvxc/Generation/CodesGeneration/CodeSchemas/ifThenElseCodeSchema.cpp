// If-then-else in two forms.
//
// Inline (the condition fails only in tests the compiler codes, and neither part can succeed after
// a cut inside it): the condition's tests jump to Else; no backtrack point.
//   <condition>; <then>; [jmp End]; Else: <else>; End:
// Common: a backtrack point resumes at Else; after the condition the backtrack top and the stack
// pointer saved before it are restored (a local cut), which drops the point and every one the
// condition left, so the construct commits to the condition's first solution.
//   B := backtrack top; S := esp; stackback2 Else; <condition>; backtrack top := B; localcut S;
//   <then>; [jmp End]; Else: backentry; <else>; End:
// B and S are frame slots: they are read after the resume label, where no register survives.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/ifThenElseCodeSchema.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/controlSchemaTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::ifThenElseCodeSchema {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;

// Places the else label and codes the else part (after a back entry in the common form).
cm _code_ElsePartIfNeed(eFormulaInfo* info, cgen::LocalLabel* elseLabel, const eTerm* elsePart,
                        bool backEntry, schemaParameter& parameter) {
  bool empty = controlSchemaTools::noCodesForTerm(elsePart);
  if (empty)
    cgen::VI_Code_LabelDef(elseLabel);
  else
    cgen::VI_Code_LabelDef_cursor(elseLabel, virType::viCursorOf(eTools::_getCursor_eTerm(elsePart)));
  if (backEntry) cgen::VI_Code_BackEntry();
  if (empty) return cm::cm_continued;
  cm mode = csTools::_code_NestedScope(info, elsePart, parameter);
  if (!parameter.nextStatement() || is<eTerm::noterm>(parameter.nextStatement()))
    csTools::code_EndCursor_eBaseInfo(info);
  return mode;
}

// The then part, then the else part behind a jump when the then part continues (always in the
// common form, whose else part starts with a back entry; in the inline form only when the else
// part has code).
cm codeThenAndElse(eFormulaInfo* info, cgen::LocalLabel* elseLabel, const eTerm* thenPart,
                   const eTerm* elsePart, bool backEntry, schemaParameter& parameter) {
  csTools::code_StartCursor_eTerm(thenPart);
  cm thenMode = csTools::_code_NestedScope_WithVariablesProlongation(info, thenPart, parameter);
  cm elseMode;
  if (csTools::isContinuedCodes(thenMode) && (backEntry || !controlSchemaTools::noCodesForTerm(elsePart))) {
    cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_Jmp(end);
    elseMode = _code_ElsePartIfNeed(info, elseLabel, elsePart, backEntry, parameter);
    cgen::VI_Code_LabelDef(end);
  } else {
    elseMode = _code_ElsePartIfNeed(info, elseLabel, elsePart, backEntry, parameter);
  }
  parameter.debugScopes().expandVariables2UpperLevelScope(info, 2);
  return csTools::_continuedMode_OR(thenMode, elseMode);
}

cm _code_IfThenElse_CommonCase(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                               const eTerm* elsePart, schemaParameter& parameter) {
  const eLocation* savedBackTrack = variables()._createAddressTempVariable();
  csTools::code_SaveBackTrackTop(savedBackTrack);
  const eLocation* savedStack = variables()._createAddressTempVariable();
  virType::code_SaveESP(savedStack);
  cgen::LocalLabel* elseLabel = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(elseLabel, eTools::_getCursor_eTerm(condition));
  cm conditionMode;
  {
    schemaParameter::orLevelGuard level(parameter);
    conditionMode = csTools::_code_NestedScope(info, condition, parameter);
  }
  if (!csTools::isContinuedCodes(conditionMode))
    return _code_ElsePartIfNeed(info, elseLabel, elsePart, true, parameter);
  basicCodeSchemas::code_RemoveInternalBackTrackPoint(nullptr, savedBackTrack, savedStack);
  return codeThenAndElse(info, elseLabel, thenPart, elsePart, true, parameter);
}

} // namespace

cm _code_IfThenElse(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart, const eTerm* elsePart,
                    schemaParameter& parameter) {
  csTools::code_StartCursor_eBaseInfo(info);
  std::optional<csTools::termCollection> collection;
  if (!controlSchemaTools::canSucceedAfterCut(thenPart) && !controlSchemaTools::canSucceedAfterCut(elsePart))
    collection = csTools::_tryGetCollectionForInlineBackTracking(
        condition, false, csTools::termCollectionContext::tcc_ifthenelse);
  if (!collection) return _code_IfThenElse_CommonCase(info, condition, thenPart, elsePart, parameter);
  cgen::LocalLabel* elseLabel = cgen::GEN_CreateLocalLabel();
  cm conditionMode;
  {
    schemaParameter::inlineBackTrackingGuard region(parameter, {std::move(*collection), elseLabel});
    conditionMode = csTools::_code_NestedScope(info, condition, parameter);
  }
  if (!csTools::isContinuedCodes(conditionMode))
    return _code_ElsePartIfNeed(info, elseLabel, elsePart, false, parameter);
  return codeThenAndElse(info, elseLabel, thenPart, elsePart, false, parameter);
}

} // namespace cvx::compiler::Generation::ifThenElseCodeSchema
