// Raising run-time errors, the exception hook, and the exception log. Every raise builds a
// trapInfo_interface on the collected heap and unwinds to the innermost trap frame; with no trap
// frame the error leaves as the exception kErrorExceptionCode, which the outermost handler of
// RunGoal reports. None of the raising functions returns.
//
// Libraries register the texts of their codes with RegisterErrorTexts under their module handle;
// the texts are wvsprintfW-style formats filled with the raise call's extra arguments (32-bit
// words: numbers, or addresses of texts).
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::kernel {

// Kernel error codes.
namespace kernelError {
inline constexpr std::uint32_t apiCall = 13;
inline constexpr std::uint32_t stackCorrupted = 17;
inline constexpr std::uint32_t internalError = 203;
inline constexpr std::uint32_t collectorFatal = 204;
inline constexpr std::uint32_t collectorError = 205;
inline constexpr std::uint32_t heapExhausted = 206;
inline constexpr std::uint32_t uninitializedFact = 207;
inline constexpr std::uint32_t unreadableMemory = 300;
inline constexpr std::uint32_t profileRecursion = 1049;
} // namespace kernelError

// One text of a module's string table.
struct ErrorText {
  std::uint32_t code;
  const char16_t* text;
};
// Makes `texts` (count entries, kept by the caller for the process) the string table of `module`.
void RegisterErrorTexts(ModuleHandle module, const ErrorText* texts, std::uint32_t count);
// Makes the table that `source` gives (and keeps) the string table of `module`, asked for when a
// text of the module is first looked up: a library that builds its texts at run time builds them
// only in a program that raises one of its errors.
using ErrorTextSource = const ErrorText* (*)(std::uint32_t* count);
void RegisterErrorTextSource(ModuleHandle module, ErrorTextSource source);
// The kernel's own module handle.
ModuleHandle KernelModule();

[[noreturn]] void CVX_CDECL RunTimeError(std::uint32_t code, ...);
[[noreturn]] void CVX_CDECL RunTimeErrorFromModule(ModuleHandle module, std::uint32_t code, ...);
[[noreturn]] void CVX_CDECL RunTimeErrorFromModule7(ModuleHandle module, std::uint32_t code,
                                                    const void* errorAddress, ...);
[[noreturn]] void CVX_CDECL RunTimeErrorWithCursorFromModule(ModuleHandle module, std::uint32_t code,
                                                             const TFullCursor* cursor, ...);
[[noreturn]] void CVX_CDECL RunTimeError_StackCheck();
[[noreturn]] void CVX_STDCALL SystemAPIError(const char* functionName);
[[noreturn]] void CVX_STDCALL CVX_ErrorExit(std::uint32_t code);
[[noreturn]] void CVX_STDCALL CVX_ErrorExit7(const trapInfo_interface* error);
trapInfo_interface* CVX_STDCALL CVX_ErrorExitCreate(std::uint32_t code);
// Raises code 203 with the formatted text: for states where processing cannot go on.
[[noreturn]] void CVX_CDECL InternalError(const char16_t* format, ...);

// Installs `hook` as the current pair; *saved receives a heap copy of the previous pair, which the
// caller installs again to restore it.
void CVX_STDCALL SetRavaveExceptionPredicate(const RRavaveExceptionPredicateStruct* hook,
                                             RRavaveExceptionPredicateStruct** saved);
void CVX_STDCALL DisableErrorMessageBox();

// "$[01,A0,FF]" style text of the first bytes (at most 10), or "Unreadable memory".
const char16_t* CVX_STDCALL PrepareBinaryForErrorMessage(const void* data, std::uint32_t length);
// The same for a binary (pointer to its data, preceded by its size word).
const char16_t* CVX_STDCALL PrepareBinaryForErrorMessageB(const void* binary);
const char16_t* CVX_STDCALL GetErrorCodeAsString(std::uint32_t systemErrorCode);

// The exception log "cvxkernExceptions.log" in the current directory.
void CVX_CDECL cvxLogPrintf(std::uint32_t level, const char* format, ...);
void CVX_STDCALL CVXLog(std::uint32_t level, const char* text);
void CVX_STDCALL CVXLogW(std::uint32_t level, const char16_t* text);
std::uint32_t ExceptionLogLevel();
void SetExceptionLogLevel(std::uint32_t level); // for tests and the start-up

} // namespace cvx::kernel
