// Kernel-private parts of the error machinery shared by its source files: the concrete error
// object, its creation, the raise through the hook, exception names and the fatal report.
#pragma once

#include "cvxkern/errors.h"

#include <cstdarg>
#include <string>

namespace cvx::platform {
struct ExceptionRecord;
}

namespace cvx::kernel::detail {

inline constexpr std::uint32_t kCallStackEntries = 30;
inline constexpr std::uint32_t kCallStackRecordSize = 4 + 4 * kCallStackEntries; // 124
inline constexpr std::uint32_t kErrorManagementContext = 56;

class TrapInfo final : public trapInfo_interface {
public:
  std::uint32_t CVX_STDCALL getErrorCode() const override { return code; }
  const void* CVX_STDCALL getErrorAddress() const override { return address; }
  std::uint32_t CVX_STDCALL getExceptionCode() const override;
  const char16_t* CVX_STDCALL getDescription() const override { return description; }
  const void* CVX_STDCALL getCallStack() const override;
  bool CVX_STDCALL hasExceptionRecord() const override { return record != nullptr; }
  void CVX_STDCALL setUserData(std::uint32_t value) override { userData = value; }
  std::uint32_t CVX_STDCALL getUserData() const override { return userData; }
  void CVX_STDCALL setDescription(const char16_t* text) override { description = text; }
  const TFullCursor* CVX_STDCALL getCursor() const override { return cursor; }
  const void* CVX_STDCALL getExceptionRecord() const override { return record; }

  std::uint32_t code = 0;
  const void* address = nullptr;
  const platform::ExceptionRecord* record = nullptr;
  const char16_t* description = nullptr;
  const TFullCursor* cursor = nullptr;
  const std::uint32_t* callStack = nullptr; // the record: size word, then the addresses
  std::uint32_t userData = 0;
};

// Builds an error object (with a call stack unless the code is 204, 205 or 206). `framePointer`
// is where the call-stack walk starts, unless a call stack taken earlier (kCallStackEntries
// addresses) is given.
TrapInfo* createError(std::uint32_t code, const void* address, const void* framePointer,
                      const std::uint32_t* capturedCallStack = nullptr);
// Takes the call stack of a faulting thread during dispatch: the fault address, then the return
// addresses from the faulting frame pointer up, reading no frame below the stack pointer.
void captureFaultCallStack(std::uint32_t* entries, std::uint32_t faultAddress, std::uint32_t framePointer,
                           std::uint32_t stackPointer);
// Fills the description from the module's text for the code, formatted with the arguments.
void describeFromModule(TrapInfo* error, ModuleHandle module, std::uint32_t code, va_list arguments);
// An error of code 1 for an operating-system exception: copies the record, names the exception.
TrapInfo* createErrorFromException(const platform::ExceptionRecord& record, const void* framePointer,
                                   const std::uint32_t* capturedCallStack = nullptr);
// "Exception %08X: %S" name of an exception code.
std::u16string exceptionName(std::uint32_t code);
// The text for `code` of the module's table, or null.
const char16_t* findErrorText(ModuleHandle module, std::uint32_t code);

// Calls the exception hook (when valid), then unwinds to the innermost trap.
[[noreturn]] void raiseThroughHook(const trapInfo_interface* error);
// Calls the hook once for the error unless this thread is running it already; whatever the hook
// does ends inside the call (runContained), so the caller goes on raising this error.
void callHookContained(const trapInfo_interface* error);

// The text of the fatal report for an error that reached the outermost handler, and its display.
std::u16string fatalReportText(const trapInfo_interface* error);
void showFatalReport(const trapInfo_interface* error);

} // namespace cvx::kernel::detail
