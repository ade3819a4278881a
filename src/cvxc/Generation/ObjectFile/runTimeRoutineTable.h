// The run-time routines that generated code calls: one row per kind with the decorated name under
// which cvxkern or cvxrun exports it, the library, the calling convention and the parameters in C
// order, all from the rows the libraries' export tables are made from
// (runtimeCore/compiledCodeRoutines.def). Code schemas push parameters, and remove them after a
// call, as the row says: the push order (last parameter first) and the caller's clean-up are
// derived here, never written per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler::Generation {

namespace detail {
// The rows' positions in the table, from 0.
enum class routineRow {
#define ROUTINE(kind, ...) kind,
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
};
} // namespace detail

// One kind per row of runtimeCore/compiledCodeRoutines.def, numbered from 1 in the rows' order
// (object files and listings name kinds by it).
enum class runTimeFunctionKind : std::uint8_t {
#define ROUTINE(kind, ...) rtf_##kind = static_cast<int>(detail::routineRow::kind) + 1,
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
};

inline constexpr int runTimeFunctionKindCount = 0
#define ROUTINE(...) +1
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
    ;

enum class runTimeLibrary : std::uint8_t { cvxkern, cvxrun };

// `cdeclConvention`: the caller removes the parameters; `stdcallConvention`: the routine does.
enum class routineConvention : std::uint8_t { cdeclConvention, stdcallConvention };

// Where the result comes back: nothing, EAX, EDX:EAX, or the x87 top as a double or a float.
enum class routineResult : std::uint8_t { none, word, integer64, real64, real32 };

// One parameter: a 4-byte word (pointers, terms, 32-bit numbers), a 64-bit integer, a double or
// a float; each takes its size in stack bytes.
enum class routineParameter : char { word = 'w', integer64 = 'q', real64 = 'd', real32 = 'f' };

struct runTimeRoutine {
  runTimeFunctionKind kind;
  std::u16string_view linkName;
  runTimeLibrary library;
  routineConvention convention;
  std::string_view parameters; // one routineParameter letter per parameter, in C order
  routineResult result;

  std::size_t parameterCount() const { return parameters.size(); }
  routineParameter parameter(std::size_t index) const { return routineParameter(parameters[index]); }
  // The parameter pushed `step`-th (0 is the first push): the last parameter goes first.
  std::size_t pushedParameter(std::size_t step) const { return parameters.size() - 1 - step; }
  // Stack bytes of all parameters.
  std::uint32_t parameterBytes() const;
  // What the caller removes from the stack after the call: the parameters of a cdecl routine.
  std::uint32_t callerCleanUpBytes() const;
};

std::uint32_t parameterStackBytes(routineParameter parameter);

// The row of a kind; an internal error for a value outside the enumeration.
const runTimeRoutine& runTimeRoutineOf(runTimeFunctionKind kind);
// The decorated link name of a kind (every kind has one).
std::u16string_view _getRunTimeFunctionName(runTimeFunctionKind kind);
// The library's own name: "cvxkern" or "cvxrun".
std::string_view runTimeLibraryName(runTimeLibrary library);

} // namespace cvx::compiler::Generation
