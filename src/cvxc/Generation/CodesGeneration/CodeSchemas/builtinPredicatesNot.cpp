// Negation and toBoolean.
//
// not, inline (the term fails only in tests): its tests jump to NotLabel; if it succeeds the
// negation fails (a jump to the enclosing region's label when the negation is one of its tests).
//   <term>; fail | jmp Outer; NotLabel:
// not, common: B := backtrack top; stackback2 Resume; cutscope(<term>); backtrack top := B;
//   fail | jmp Outer; Resume: backentry
// The term is coded outside the enclosing inline region: its tests fail into the negation's record.
// Restoring B before the failure makes it resume the point that was newest before the negation,
// dropping the term's own points.
//
// toBoolean commits to the term's first solution like an if-then-else: its common form removes
// its backtrack point and every one the term left with a local cut, and never runs the term again.
//   R := 1; B := backtrack top; S := esp; stackback2 Resume; cutscope(<term>);
//   backtrack top := B; localcut S; R := 2; jmp End; Resume: backentry; End:
// R, B and S are frame slots, read after the resume label where no register survives.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/builtinPredicatesCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/controlSchemaTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;

constexpr std::uint32_t booleanFalse = 1;
constexpr std::uint32_t booleanTrue = 2;

// The negation fails: a jump when it is one of the enclosing region's tests, else a failure.
void code_NotFails(const std::optional<schemaParameter::inlineBackTrackInfo>& region, eFormulaInfo* info) {
  if (region && csTools::isTermInCollection(info, region->collection))
    cgen::VI_Code_Jmp(region->failLabel);
  else
    virType::code_Fail_cursor(info->_getCursor());
}

void assignBoolean(const eLocation* result, std::uint32_t value) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(value));
  virType::code_AssignVar_withoutCursor(genTools::_getBasisType_Functor(), result);
}

cm _code_Not_InlineBackTracking(csTools::termCollection collection, eFormulaInfo* info, const eTerm* term,
                                schemaParameter& parameter) {
  cgen::LocalLabel* notLabel = cgen::GEN_CreateLocalLabel();
  std::optional<schemaParameter::inlineBackTrackInfo> outer = parameter.tryGetInfo_inlineBackTracking();
  cm mode;
  {
    schemaParameter::inlineBackTrackingGuard region(parameter, {std::move(collection), notLabel});
    mode = basicCodeSchemas::_code_Term(term, parameter);
  }
  if (csTools::isContinuedCodes(mode)) code_NotFails(outer, info);
  csTools::code_EndCursor_eBaseInfo(info);
  cgen::VI_Code_LabelDef(notLabel);
  return csTools::_continuedMode_NOT(mode);
}

cm _code_Not_CommonCase(eFormulaInfo* info, const eTerm* term, schemaParameter& parameter) {
  const eLocation* savedBackTrack = variables()._createAddressTempVariable();
  csTools::code_SaveBackTrackTop(savedBackTrack);
  cgen::LocalLabel* resume = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(resume, info->_getCursor());
  cm mode;
  {
    // An enclosing region may have collected the term's tests (expecting an inline negation): here
    // they fail into the negation's own record, which a jump to that region's label would leave
    // behind.
    schemaParameter::orLevelGuard level(parameter);
    schemaParameter::inlineBackTrackingGuard outside(parameter, std::nullopt);
    mode = basicCodeSchemas::_code_CutScope(term, parameter);
  }
  if (csTools::isContinuedCodes(mode)) {
    // The negation fails with its record dropped: a jump when it is one of the enclosing region's
    // tests (an inline if-then-else's condition has no record to fail into).
    csTools::code_LoadBackTrackTop(savedBackTrack);
    code_NotFails(parameter.tryGetInfo_inlineBackTracking(), info);
  }
  cgen::VI_Code_LabelDef(resume);
  cgen::VI_Code_BackEntry();
  csTools::code_EndCursor_eBaseInfo(info);
  return csTools::_continuedMode_NOT(mode);
}

void code_ToBoolean_InlineBackTracking(csTools::targetLocation target, csTools::termCollection collection,
                                       const eTerm* term, schemaParameter& parameter) {
  const eLocation* result = csTools::_getAddressTargetLocation(target);
  cgen::LocalLabel* falseLabel = cgen::GEN_CreateLocalLabel();
  cm mode;
  {
    schemaParameter::inlineBackTrackingGuard region(parameter, {std::move(collection), falseLabel});
    mode = basicCodeSchemas::_code_Term(term, parameter);
  }
  cgen::LocalLabel* end = nullptr;
  if (csTools::isContinuedCodes(mode)) {
    assignBoolean(result, booleanTrue);
    end = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_Jmp(end);
  }
  cgen::VI_Code_LabelDef(falseLabel);
  assignBoolean(result, booleanFalse);
  if (end) cgen::VI_Code_LabelDef(end);
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Functor(), result);
}

void code_ToBoolean_CommonCase(csTools::targetLocation target, const eTerm* term,
                               schemaParameter& parameter) {
  const eLocation* result = csTools::_getAddressTargetLocation(target);
  assignBoolean(result, booleanFalse);
  const eLocation* savedBackTrack = variables()._createAddressTempVariable();
  csTools::code_SaveBackTrackTop(savedBackTrack);
  const eLocation* savedStack = variables()._createAddressTempVariable();
  virType::code_SaveESP(savedStack);
  cgen::LocalLabel* resume = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2(resume);
  cm mode;
  {
    schemaParameter::orLevelGuard level(parameter);
    mode = basicCodeSchemas::_code_CutScope(term, parameter);
  }
  cgen::LocalLabel* end = nullptr;
  if (csTools::isContinuedCodes(mode)) {
    basicCodeSchemas::code_RemoveInternalBackTrackPoint(nullptr, savedBackTrack, savedStack);
    assignBoolean(result, booleanTrue);
    end = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_Jmp(end);
  }
  cgen::VI_Code_LabelDef(resume);
  cgen::VI_Code_BackEntry();
  if (end) cgen::VI_Code_LabelDef(end);
  csTools::code_TargetLocation_maybeWithRelease(target, genTools::_getBasisType_Functor(), result);
}

} // namespace

cm _code_Not(eFormulaInfo* info, const eTerm* term, schemaParameter& parameter) {
  csTools::code_StartCursor_eBaseInfo(info);
  if (auto collection = csTools::_tryGetCollectionForInlineBackTracking(
          term, true, csTools::termCollectionContext::tcc_not))
    return _code_Not_InlineBackTracking(std::move(*collection), info, term, parameter);
  if (controlSchemaTools::canFail(term)) return _code_Not_CommonCase(info, term, parameter);
  cm mode = basicCodeSchemas::_code_CutScope(term, parameter);
  code_NotFails(parameter.tryGetInfo_inlineBackTracking(), info);
  csTools::code_EndCursor_eBaseInfo(info);
  return csTools::_continuedMode_AND(mode, cm::cm_failurecall);
}

void code_ToBoolean(csTools::targetLocation target, eTermInfo* info, const eTerm* term,
                    schemaParameter& parameter) {
  csTools::code_StartCursor_eBaseInfo(info);
  if (auto collection = csTools::_tryGetCollectionForInlineBackTracking(
          term, false, csTools::termCollectionContext::tcc_toboolean))
    code_ToBoolean_InlineBackTracking(target, std::move(*collection), term, parameter);
  else if (controlSchemaTools::canFail(term))
    code_ToBoolean_CommonCase(target, term, parameter);
  else {
    basicCodeSchemas::_code_CutScope(term, parameter);
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(booleanTrue));
    csTools::stackTop2targetLocation_IfAny(target);
  }
  csTools::code_EndCursor_eBaseInfo(info);
}

} // namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas
