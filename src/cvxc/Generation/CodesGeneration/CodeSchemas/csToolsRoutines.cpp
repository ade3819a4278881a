// Routine calls by the run-time routine table, and target locations.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"

#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::Generation::csTools {

namespace {

// Serves both forms of parameter code, std::function and routineArgument; all it needs is that an
// element can be called without arguments.
template <class Argument>
void pushParameters(const runTimeRoutine& routine, std::span<const Argument> parameters) {
  // The count must match the table row before anything is pushed: the row's indexes are used on
  // the span below, and a shorter span would be read past its end.
  if (parameters.size() != routine.parameterCount())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: %d parameters given for %d",
                               u"code_CallRoutine", static_cast<int>(parameters.size()),
                               static_cast<int>(routine.parameterCount()));
  for (std::size_t step = 0; step < routine.parameterCount(); ++step) {
    // The row maps the push step to a C-order index. With three parameters, steps 0, 1 and 2 run
    // parameters 2, 1 and 0.
    std::size_t index = routine.pushedParameter(step);
    parameters[index]();
    // The basis type comes from the table, not from the code just run, so each parameter function
    // must leave one value of that type on the stack top.
    cgen::VI_Code_PusParm(_getRoutineParameterBasisType(routine.parameter(index)));
  }
}

} // namespace

const genTools::basisType* _getRoutineParameterBasisType(routineParameter parameter) {
  switch (parameter) {
  case routineParameter::integer64:
    return genTools::_getBasisType_Int64();
  case routineParameter::real64:
    return genTools::_getBasisType_Float8();
  case routineParameter::real32:
    return genTools::_getBasisType_Real4();
  case routineParameter::word:
    // The word case leaves the switch for the shared return below, which also gives the function a
    // result on every path.
    break;
  }
  return genTools::_getBasisType_DWord();
}

void code_CallRoutine(runTimeFunctionKind kind, std::span<const std::function<void()>> parameters) {
  const runTimeRoutine& routine = runTimeRoutineOf(kind);
  pushParameters(routine, parameters);
  cgen::VI_Code_CallRunTime(runTimeData()._getRunTimeFunctionRE(kind));
  // A row with 0 bytes to clean up gets no stack adjustment.
  if (std::uint32_t bytes = routine.callerCleanUpBytes()) cgen::VI_Code_AdjustESP_AbsoluteValue(bytes);
}

namespace {
// The common body of the two public overloads, which differ only in the element type of the span.
template <class Argument>
void callRoutine_cursor(runTimeFunctionKind kind, std::span<const Argument> parameters,
                        const basicTypes::cursor& position) {
  const runTimeRoutine& routine = runTimeRoutineOf(kind);
  pushParameters(routine, parameters);
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(kind), virType::viCursorOf(position));
  if (std::uint32_t bytes = routine.callerCleanUpBytes()) cgen::VI_Code_AdjustESP_AbsoluteValue(bytes);
}
} // namespace

void code_CallRoutine_cursor(runTimeFunctionKind kind, std::span<const std::function<void()>> parameters,
                             const basicTypes::cursor& position) {
  callRoutine_cursor(kind, parameters, position);
}
void code_CallRoutine_cursor(runTimeFunctionKind kind, std::span<const routineArgument> parameters,
                             const basicTypes::cursor& position) {
  callRoutine_cursor(kind, parameters, position);
}

// Call code_TargetLocation_maybeWithRelease later with the same target: it is what releases the
// temporary created here when the target is null.
const eTree::eLocation* _getAddressTargetLocation(targetLocation target) {
  return target ? target : variables()._createAddressTempVariable();
}

void code_TargetLocation_maybeWithRelease(targetLocation target, const genTools::basisType* basis,
                                          const eTree::eLocation* used) {
  if (target) return;
  // The value is loaded before the release, after which the temporary may be given out again.
  virType::code_Variable(basis, used);
  variables().releaseTempVariable(used);
}

void stackTop2targetLocation_IfAny(targetLocation target) {
  if (target) virType::code_AssignVar_withoutCursor(genTools::_getBasisType_eLocation(target), target);
}

void code_Call2ZeroMemory(const eTree::eLocation* location, std::uint32_t size) {
  // The list is in C order, address and then size; code_CallRoutine runs it from the end, so the
  // size is pushed first.
  const std::function<void()> parameters[] = {
      [&] { virType::code_Variable(genTools::_getBasisType_Address(), location); },
      [&] { cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(size)); },
  };
  code_CallRoutine(runTimeFunctionKind::rtf_zeromemory, parameters);
}

// It cannot go through code_CallRoutine, which would push parameters itself. Nothing here checks
// that the caller has pushed three.
void code_Call2MoveMemory() {
  const runTimeRoutine& routine = runTimeRoutineOf(runTimeFunctionKind::rtf_movememory);
  cgen::VI_Code_CallRunTime(runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_movememory));
  cgen::VI_Code_AdjustESP_AbsoluteValue(routine.callerCleanUpBytes());
}

} // namespace cvx::compiler::Generation::csTools
