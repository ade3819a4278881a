// Control flow of a clause body: conjunction, disjunction, cut, cut scope, succeed and fail.
//
// A disjunction pushes a backtrack record that resumes at its right operand:
//   stackback2 Right; <left>; [jmp End]; Right: backentry; <right>; End:
// A cut outside every cut scope is the clause's own cut; inside one it cuts back to the stack
// pointer that the scope saved on entry, so it drops only the backtrack points newer than that.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

namespace {

using namespace eTree;

// Codes one operand of a disjunction in a branch of its own (bindings made in it are undone for
// the other operand's bookkeeping).
continuedMode code_NestedScope_asBranch(const eTerm* term, schemaParameter& parameter) {
  variables().enterBranch();
  continuedMode mode = _code_Term(term, parameter);
  variables().leaveBranch();
  return mode;
}

} // namespace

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
  cgen::VI_Code_Call(runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_succeed), at);
  cgen::VI_Code_LabelDef(returnPoint);
}

continuedMode _code_And(const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  // The first mode that does not continue decides; the operands after it are still coded.
  std::optional<continuedMode> stopped;
  for (;;) {
    continuedMode leftMode;
    {
      schemaParameter::nextStatementGuard next(parameter, right);
      leftMode = _code_Term(left, parameter);
    }
    if (!stopped && !csTools::isContinuedCodes(leftMode)) stopped = leftMode;
    if (!is<eTerm::andterm>(right)) break;
    left = as<eTerm::andterm>(right).left;
    right = as<eTerm::andterm>(right).right;
  }
  continuedMode rightMode = _code_Term(right, parameter);
  return stopped ? *stopped : rightMode;
}

continuedMode _code_Or(eFormulaInfo*, const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  variables().enterRootBranch();
  cgen::LocalLabel* rightPart = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* end = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(rightPart, eTools::_getCursor_eTerm(left));
  continuedMode leftMode;
  {
    schemaParameter::orLevelGuard level(parameter);
    leftMode = code_NestedScope_asBranch(left, parameter);
  }
  if (csTools::isContinuedCodes(leftMode)) cgen::VI_Code_Jmp(end);
  if (is<eTerm::succeedterm>(right) && as<eTerm::succeedterm>(right).info->isForeachTemplate())
    cgen::VI_Code_LabelDef(rightPart);
  else
    cgen::VI_Code_LabelDef_cursor(rightPart, virType::viCursorOf(eTools::_getCursor_eTerm(right)));
  cgen::VI_Code_BackEntry();
  continuedMode rightMode = code_NestedScope_asBranch(right, parameter);
  cgen::VI_Code_LabelDef(end);
  variables().leaveBranch();
  return csTools::_continuedMode_OR(leftMode, rightMode);
}

void code_Cut(eBaseTermInfo* info, schemaParameter& parameter) {
  if (!info->needsCodesGeneration()) return;
  if (const auto& scope = parameter.tryGetInfo_insideCutScope())
    virType::code_LocalCut_cursor(scope->savedStack, info->_getCursor());
  else
    virType::code_Cut_cursor(info->_getCursor());
}

continuedMode _code_CutScope(const eTerm* term, schemaParameter& parameter) {
  schemaParameter::cutScopeGuard scope(parameter);
  return _code_Term(term, parameter);
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
