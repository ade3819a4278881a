// The table of run-time routines, expanded from the rows the kernel's and the run time's export
// tables are made from (runtimeCore/compiledCodeRoutines.def): the decorated names are those the
// libraries export, the parameter letters follow those names' parameter lists.
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <array>

namespace cvx::compiler::Generation {

namespace {

using rtf = runTimeFunctionKind;
using lib = runTimeLibrary;
using cc = routineConvention;
using res = routineResult;

// The literal u"" placed before each decorated name joins with it into one char16_t literal, so
// the link names are views of static text. The array's size is counted from the same rows.
constexpr std::array<runTimeRoutine, runTimeFunctionKindCount> routineRows = {{
#define ROUTINE(kind, library, function, decoratedName, convention, parameters, result)                      \
  {rtf::rtf_##kind, u"" decoratedName, lib::library, cc::convention, parameters, res::result},
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
}};

// Kinds start at 1 and positions at 0, so row 0 must hold kind 1; the lookup by kind relies on
// this shift.
constexpr bool rowsFollowTheEnumeration() {
  for (std::size_t index = 0; index < routineRows.size(); ++index)
    if (static_cast<std::size_t>(routineRows[index].kind) != index + 1) return false;
  return true;
}
static_assert(rowsFollowTheEnumeration(), "one row per kind, in the enumeration's order");

} // namespace

std::uint32_t parameterStackBytes(routineParameter parameter) {
  // A float takes 4 bytes like a word; only the two 64-bit forms take 8.
  return parameter == routineParameter::integer64 || parameter == routineParameter::real64 ? 8 : 4;
}

std::uint32_t runTimeRoutine::parameterBytes() const {
  std::uint32_t bytes = 0;
  // Parameters "wqd" add up to 4 + 8 + 8 = 20 bytes; an empty list gives 0.
  for (char letter : parameters) bytes += parameterStackBytes(routineParameter(letter));
  return bytes;
}

std::uint32_t runTimeRoutine::callerCleanUpBytes() const {
  // A stdcall routine has already removed its parameters, so a second removal here would unbalance
  // the stack.
  return convention == routineConvention::cdeclConvention ? parameterBytes() : 0;
}

const runTimeRoutine& runTimeRoutineOf(runTimeFunctionKind kind) {
  auto index = static_cast<std::size_t>(kind);
  // Kind 0 is rejected too, since subtracting 1 from it would wrap around to a huge index.
  if (index < 1 || index > routineRows.size())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: no run-time routine of kind %d",
                               u"runTimeRoutineOf", static_cast<int>(index));
  return routineRows[index - 1];
}

std::u16string_view _getRunTimeFunctionName(runTimeFunctionKind kind) {
  return runTimeRoutineOf(kind).linkName;
}

std::string_view runTimeLibraryName(runTimeLibrary library) {
  // Any value other than cvxkern yields "cvxrun".
  return library == runTimeLibrary::cvxkern ? "cvxkern" : "cvxrun";
}

} // namespace cvx::compiler::Generation
