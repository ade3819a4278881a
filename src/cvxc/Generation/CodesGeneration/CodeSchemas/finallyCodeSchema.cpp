// try <goal> finally <always>.
//
// A goal that cannot fail (the optimised form):
//   K, [F := 0]; X; T := trap top; [B := backtrack top]; S := esp; stacktrap Catch;
//   cutscope(<goal>) registering F; trap top := T; localcut S; [cut if F]; K := 0; jmp Finally;
//   Catch: backentry; X := the error object; [cut if F]; K := 2;
//   [stackback2 Reraise; jmp Finally; Reraise: backentry; raise7 X;]
//   Finally: <always>; if K = 0 jmp Done; [backtrack top := B; localcut S;] raise7 X; Done:
// A goal that can fail (the general form) has a backtrack point newer than the trap frame, whose
// failure branch runs the always part with K := 1 and fails after it. In both forms a cut of the
// goal that must cut the clause (or the cut scope the construct stands in) only sets a flag inside
// the goal, and that cut runs once the goal has been left, on every way out, before the always
// part; the general form:
//   [F := 0]; X; T := trap top; B := backtrack top; S := esp; stacktrap Catch; stackback2 Failure;
//   cutscope(<goal>) registering F; trap top := T; backtrack top := B; localcut S; [cut if F];
//   K := 0; jmp Finally;
//   Catch: backentry; X := the error object; backtrack top := B; localcut S; [cut if F]; K := 2;
//   [stackback2 Reraise;] jmp Finally; [Reraise: backentry; raise7 X;]
//   Failure: backentry; trap top := T; [cut if F]; K := 1;
//   Finally: <always>; if K = 0 jmp Done; if K = 2 jmp Exception; fail;
//   Exception: [backtrack top := B; localcut S;] raise7 X; Done:
// The Reraise point exists only when the always part can fail: a failure of the always part after
// an error raises the error again. raise7 is the kernel's re-raise of an error object, which goes to
// the innermost trap without calling the program's error hook again. Every temporary lives in the
// frame, so it survives the resumes at the labels.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finallyCodeSchema.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/controlSchemaTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

#include <vector>

namespace cvx::compiler::Generation::finallyCodeSchema {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;
using cuts = std::vector<const eBaseInfo*>;

constexpr std::uint32_t exitSucceeded = 0;
constexpr std::uint32_t exitFailed = 1;
constexpr std::uint32_t exitRaised = 2;

// The cuts of a term that a registration lists: every cut that cuts the scope the term stands in,
// wherever it lies in conjunctions, disjunctions, the parts of if-then-else after the condition,
// case branches, and every part of the tries inside (a cut in any of them cuts that scope too). The
// walk stops at the constructs that are cut scopes of their own. A term met again through another
// reference is not walked again.
cuts collectCuts(const eTerm* goal) {
  cuts found;
  std::vector<const eTerm*> pending{goal};
  std::vector<const eTermReferenceInfo*> referenced;
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    switch (static_cast<eTerm::Kind>(term->kind)) {
    case eTerm::Kind::andterm:
      pending.push_back(as<eTerm::andterm>(term).right);
      pending.push_back(as<eTerm::andterm>(term).left);
      break;
    case eTerm::Kind::orterm:
      pending.push_back(as<eTerm::orterm>(term).right);
      pending.push_back(as<eTerm::orterm>(term).left);
      break;
    case eTerm::Kind::ifthenelseterm:
      pending.push_back(as<eTerm::ifthenelseterm>(term).elsePart);
      pending.push_back(as<eTerm::ifthenelseterm>(term).thenPart);
      break;
    case eTerm::Kind::commoncase: {
      const auto& c = as<eTerm::commoncase>(term);
      pending.push_back(c.otherwise);
      for (std::uint32_t i = c.cases.size(); i-- > 0;) pending.push_back(c.cases[i]->branch);
      break;
    }
    case eTerm::Kind::termreference: {
      const eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
      if (std::find(referenced.begin(), referenced.end(), reference) != referenced.end()) break;
      referenced.push_back(reference);
      pending.push_back(reference->term());
      break;
    }
    case eTerm::Kind::trapterm:
      pending.push_back(as<eTerm::trapterm>(term).handler);
      pending.push_back(as<eTerm::trapterm>(term).goal);
      break;
    case eTerm::Kind::finallyterm:
      pending.push_back(as<eTerm::finallyterm>(term).always);
      pending.push_back(as<eTerm::finallyterm>(term).goal);
      break;
    case eTerm::Kind::cutterm:
      found.push_back(as<eTerm::cutterm>(term).info);
      break;
    default:
      break;
    }
  }
  return found;
}

void assignExitKind(const eLocation* kind, std::uint32_t value) {
  csTools::code_AssignDWordVariable(kind, value);
}

void jumpIfExitKind(const eLocation* kind, std::uint32_t value, cgen::LocalLabel* label) {
  virType::code_Variable(genTools::_getBasisType_DWord(), kind);
  virType::code_TestThen(cgen::VI_MkCVal_DWord(value), label);
}

// Raises the stored error object again.
void code_ErrorExit_byTrapInfo(const eLocation* error) {
  const std::function<void()> arguments[] = {
      [&] { virType::code_Variable(genTools::_getBasisType_DWord(), error); }};
  csTools::code_CallRoutine(runTimeFunctionKind::rtf_errorexit_7, arguments);
}

// The cut of the scope the construct stands in, when a registered cut of the goal ran.
void mayBe_codeCut(const std::optional<schemaParameter::cutRegistration>& registration,
                   schemaParameter& parameter) {
  if (!registration) return;
  cgen::LocalLabel* skip = cgen::GEN_CreateLocalLabel();
  jumpIfExitKind(registration->flag, 0, skip);
  basicCodeSchemas::code_DeferredCut(registration->cuts, parameter);
  cgen::VI_Code_LabelDef(skip);
}

// The goal, with the always part as the next statement when the goal is a trap (whose line mark
// after its own goal is then the always part's start).
cm codeGoal(const eTerm* goal, const eTerm* always,
            const std::optional<schemaParameter::cutRegistration>& registration, schemaParameter& parameter) {
  std::optional<schemaParameter::nextStatementGuard> next;
  if (is<eTerm::trapterm>(goal)) next.emplace(parameter, always);
  if (registration)
    return basicCodeSchemas::_code_CutScope_withCutRegistrationInfo(goal, *registration, parameter);
  return basicCodeSchemas::_code_CutScope(goal, parameter);
}

// The labels and temporaries of one construct.
struct construct {
  eFormulaInfo* info;
  const eTerm* always;
  bool alwaysCanFail;
  const eLocation* exitKind;
  const eLocation* error;
  const eLocation* savedTrap;
  const eLocation* savedBackTrack;
  const eLocation* savedStack;
  cgen::LocalLabel* finallyLabel = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* done = cgen::GEN_CreateLocalLabel();
  cgen::LocalLabel* catchLabel = cgen::GEN_CreateLocalLabel();

  void release() const {
    for (const eLocation* temporary : {exitKind, error, savedTrap, savedBackTrack, savedStack})
      variables().releaseTempVariable(temporary);
  }
  // Entry of the catch label: the error object kept.
  void catchEntry() const {
    cgen::VI_Code_LabelDef(catchLabel);
    csTools::code_StartCursor_eTerm(always);
    cgen::VI_Code_BackEntry();
    csTools::code_ExceptionId2Variable_OnTrapEntry(error);
  }
  // After an error: a failure of the always part raises the error again.
  void pushReraisePoint() const {
    cgen::LocalLabel* reraise = cgen::GEN_CreateLocalLabel();
    virType::code_StackBack_2_cursor(reraise, info->_getCursor());
    cgen::VI_Code_Jmp(finallyLabel);
    cgen::VI_Code_LabelDef(reraise);
    cgen::VI_Code_BackEntry();
    code_ErrorExit_byTrapInfo(error);
  }
  // Drops the re-raise point before the error is raised again.
  void dropReraisePoint() const {
    if (!alwaysCanFail) return;
    csTools::code_LoadBackTrackTop(savedBackTrack);
    virType::code_LocalCut(savedStack);
  }
  cm codeAlways(schemaParameter& parameter) const {
    cgen::VI_Code_LabelDef(finallyLabel);
    csTools::code_StartCursor_eTerm(always);
    return basicCodeSchemas::_code_Term(always, parameter);
  }
};

construct begin(eFormulaInfo* info, const eTerm* always, const eLocation* exitKind, const eLocation* error,
                bool saveBackTrack) {
  const eLocation* savedTrap = variables()._createAddressTempVariable();
  csTools::code_SaveTrapTop(savedTrap);
  const eLocation* savedBackTrack = variables()._createAddressTempVariable();
  if (saveBackTrack) csTools::code_SaveBackTrackTop(savedBackTrack);
  const eLocation* savedStack = variables()._createDWordTempVariable();
  virType::code_SaveESP(savedStack);
  const bool alwaysCanFail = controlSchemaTools::canFailByAnalysis(always);
  construct c{info, always, alwaysCanFail, exitKind, error, savedTrap, savedBackTrack, savedStack};
  virType::code_StackTrap_cursor(c.catchLabel, info->_getCursor());
  return c;
}

cm _code_Finally_Optimized(eFormulaInfo* info, const eTerm* goal, const eTerm* always,
                           schemaParameter& parameter) {
  bool alwaysCanFail = controlSchemaTools::canFailByAnalysis(always);
  const eLocation* exitKind = variables()._createDWordTempVariable();
  std::optional<schemaParameter::cutRegistration> registration = _prepareCutRegistrationInfo_forTerm(goal);
  const eLocation* error = variables()._createDWordTempVariable();
  construct c = begin(info, always, exitKind, error, alwaysCanFail);
  cm goalMode = codeGoal(goal, always, registration, parameter);
  if (csTools::isContinuedCodes(goalMode)) {
    if (is<eTerm::trapterm>(always)) csTools::code_StartCursor_eTerm(always);
    csTools::code_LoadTrapTop(c.savedTrap);
    virType::code_LocalCut(c.savedStack);
    mayBe_codeCut(registration, parameter);
    assignExitKind(exitKind, exitSucceeded);
    cgen::VI_Code_Jmp(c.finallyLabel);
  }
  c.catchEntry();
  mayBe_codeCut(registration, parameter);
  assignExitKind(exitKind, exitRaised);
  if (alwaysCanFail) c.pushReraisePoint();
  cm alwaysMode = c.codeAlways(parameter);
  if (csTools::isContinuedCodes(alwaysMode)) {
    jumpIfExitKind(exitKind, exitSucceeded, c.done);
    c.dropReraisePoint();
    code_ErrorExit_byTrapInfo(error);
  }
  csTools::code_EndCursor_eBaseInfo(info);
  cgen::VI_Code_LabelDef(c.done);
  if (registration) variables().releaseTempVariable(registration->flag);
  c.release();
  return csTools::_continuedMode_FINALLY(goalMode, alwaysMode);
}

cm _code_Finally_IfTryPartCanFail(eFormulaInfo* info, const eTerm* goal, const eTerm* always,
                                  schemaParameter& parameter) {
  const eLocation* exitKind = variables()._createDWordTempVariable();
  std::optional<schemaParameter::cutRegistration> registration = _prepareCutRegistrationInfo_forTerm(goal);
  const eLocation* error = variables()._createDWordTempVariable();
  construct c = begin(info, always, exitKind, error, true);
  cgen::LocalLabel* failure = cgen::GEN_CreateLocalLabel();
  virType::code_StackBack_2_cursor(failure, info->_getCursor());
  cm goalMode = codeGoal(goal, always, registration, parameter);
  if (csTools::isContinuedCodes(goalMode)) {
    csTools::code_StartCursor_eTerm(always);
    basicCodeSchemas::code_RemoveInternalBackTrackPoint(c.savedTrap, c.savedBackTrack, c.savedStack);
    mayBe_codeCut(registration, parameter);
    assignExitKind(exitKind, exitSucceeded);
    cgen::VI_Code_Jmp(c.finallyLabel);
  }
  c.catchEntry();
  basicCodeSchemas::code_RemoveInternalBackTrackPoint(nullptr, c.savedBackTrack, c.savedStack);
  mayBe_codeCut(registration, parameter);
  assignExitKind(exitKind, exitRaised);
  if (c.alwaysCanFail)
    c.pushReraisePoint();
  else
    cgen::VI_Code_Jmp(c.finallyLabel);
  cgen::VI_Code_LabelDef(failure);
  csTools::code_StartCursor_eTerm(always);
  cgen::VI_Code_BackEntry();
  csTools::code_LoadTrapTop(c.savedTrap);
  mayBe_codeCut(registration, parameter);
  assignExitKind(exitKind, exitFailed);
  cm alwaysMode = c.codeAlways(parameter);
  if (csTools::isContinuedCodes(alwaysMode)) {
    jumpIfExitKind(exitKind, exitSucceeded, c.done);
    cgen::LocalLabel* exception = cgen::GEN_CreateLocalLabel();
    jumpIfExitKind(exitKind, exitRaised, exception);
    virType::code_Fail_cursor(info->_getCursor());
    cgen::VI_Code_LabelDef(exception);
    c.dropReraisePoint();
    code_ErrorExit_byTrapInfo(error);
  }
  csTools::code_EndCursor_eBaseInfo(info);
  cgen::VI_Code_LabelDef(c.done);
  if (registration) variables().releaseTempVariable(registration->flag);
  c.release();
  return csTools::_continuedMode_FINALLY(goalMode, alwaysMode);
}

} // namespace

std::optional<schemaParameter::cutRegistration> _prepareCutRegistrationInfo_forTerm(const eTerm* goal) {
  cutMode::mode mode = controlSchemaTools::analysedCutModeOf(goal);
  if (mode.Backtrack || !mode.SucceedPostCut) return std::nullopt;
  cuts found = collectCuts(goal);
  if (found.empty()) return std::nullopt;
  const eLocation* flag = variables()._createDWordTempVariable();
  csTools::code_AssignDWordVariable(flag, 0);
  return schemaParameter::cutRegistration{flag, std::move(found)};
}

cm _code_Finally(eFormulaInfo* info, const eTerm* goal, const eTerm* always, schemaParameter& parameter) {
  if (controlSchemaTools::canFailByAnalysis(goal)) return _code_Finally_IfTryPartCanFail(info, goal, always, parameter);
  return _code_Finally_Optimized(info, goal, always, parameter);
}

} // namespace cvx::compiler::Generation::finallyCodeSchema
