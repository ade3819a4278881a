// Raising run-time errors: the RunTimeError family, the error exits, the exception hook and the
// routes by which errors leave the engine's assembly (failure without a backtrack point, no trap
// frame left, a fault caught by a trap frame).
#include "cvxkern/engine.h"
#include "cvxkern/errorInternals.h"
#include "cvxkern/heap.h"
#include "platform/executableMemory.h"
#include "platform/i386/memoryAccess.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/processServices.h"
#include "platform/wideFormat.h"

#include <cstring>

using cvx::kernel::detail::TrapInfo;

namespace cvx::kernel {
namespace {

using HookWithContext = void(CVX_CDECL*)(void*, const trapInfo_interface*);
using HookWithoutContext = void(CVX_CDECL*)(const trapInfo_interface*);

// The current hook pair; its context may point into the heap, so it lives in the root section.
CVX_GCROOT RRavaveExceptionPredicateStruct currentHook = {reinterpret_cast<void*>(&CVX_ErrorExit7), nullptr};

const void* returnAddressMinusOne(const void* returnAddress) {
  return static_cast<const unsigned char*>(returnAddress) - 1;
}

// Set while this thread runs the hook: an error raised meanwhile (by the hook or by anything it
// calls) goes on to the trap without calling the hook again.
thread_local bool hookRunning = false;

struct HookCall {
  RRavaveExceptionPredicateStruct hook;
  const trapInfo_interface* error;
};

void callHookNow(void* argument) {
  auto* call = static_cast<HookCall*>(argument);
  if (call->hook.context)
    reinterpret_cast<HookWithContext>(call->hook.callback)(call->hook.context, call->error);
  else
    reinterpret_cast<HookWithoutContext>(call->hook.callback)(call->error);
}

// Calls the hook once for the error. Whatever the hook does (returns, raises, fails, faults), the
// call ends here and the caller goes on raising the error it was raising.
void callHook(const trapInfo_interface* error) {
  if (hookRunning) return;
  HookCall call{currentHook, error};
  if (!call.hook.callback || !platform::isExecutable(call.hook.callback)) return;
  if (call.hook.context && !platform::isReadable(call.hook.context, 4)) return;
  hookRunning = true;
  runContained(callHookNow, &call);
  hookRunning = false;
}

[[noreturn]] void raiseKernelException(const trapInfo_interface* error, std::uint32_t flags) {
  std::uint32_t parameters[2] = {kErrorExceptionCode,
                                 static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(error))};
  for (;;) platform::cvxp_RaiseException(kErrorExceptionCode, flags, 2, parameters);
}

} // namespace

namespace detail {

void raiseThroughHook(const trapInfo_interface* error) {
  callHook(error);
  TrapFail(error);
}

void callHookContained(const trapInfo_interface* error) {
  callHook(error);
}

} // namespace detail

#define CVX_RAISE_WITH_TEXT(module, code, address, cursorValue, lastNamed)                                   \
  TrapInfo* error = detail::createError(code, address, __builtin_frame_address(0));                          \
  error->cursor = cursorValue;                                                                               \
  va_list arguments;                                                                                         \
  va_start(arguments, lastNamed);                                                                            \
  detail::describeFromModule(error, module, code, arguments);                                                \
  va_end(arguments);                                                                                         \
  detail::raiseThroughHook(error)

void CVX_CDECL RunTimeError(std::uint32_t code, ...) {
  CVX_RAISE_WITH_TEXT(KernelModule(), code, returnAddressMinusOne(__builtin_return_address(0)), nullptr,
                      code);
}

void CVX_CDECL RunTimeErrorFromModule(ModuleHandle module, std::uint32_t code, ...) {
  CVX_RAISE_WITH_TEXT(module, code, returnAddressMinusOne(__builtin_return_address(0)), nullptr, code);
}

void CVX_CDECL RunTimeErrorFromModule7(ModuleHandle module, std::uint32_t code, const void* errorAddress,
                                       ...) {
  CVX_RAISE_WITH_TEXT(module, code, errorAddress, nullptr, errorAddress);
}

void CVX_CDECL RunTimeErrorWithCursorFromModule(ModuleHandle module, std::uint32_t code,
                                                const TFullCursor* cursor, ...) {
  CVX_RAISE_WITH_TEXT(module, code, nullptr, cursor, cursor);
}

namespace {

// The formatted text, copied to the heap; the host string is released on return, before the
// caller raises (a raise never returns, so nothing of the host may be alive across it).
const char16_t* formatToHeap(const char16_t* format, va_list arguments) {
  std::u16string text = format
                            ? platform::formatWide(format, [&] { return va_arg(arguments, std::uint32_t); })
                            : std::u16string(u"(no text)");
  return CopyStringToHeapWithLength(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

void CVX_CDECL InternalError(const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const char16_t* copy = formatToHeap(format, arguments);
  va_end(arguments);
  RunTimeErrorFromModule7(KernelModule(), kernelError::internalError,
                          returnAddressMinusOne(__builtin_return_address(0)), copy);
}

void CVX_CDECL RunTimeError_StackCheck() {
  RunTimeErrorFromModule7(KernelModule(), kernelError::stackCorrupted,
                          reinterpret_cast<const void*>(&RunTimeError_StackCheck));
}

void CVX_STDCALL SystemAPIError(const char* functionName) {
  std::uint32_t systemCode = platform::lastSystemError();
  const char* name = functionName ? functionName : "";
  std::size_t length = strnlen(name, 1024);
  if (length > 274) {
    platform::debugOutput("!!! API Error: ");
    platform::debugOutput(std::string_view(name, length));
  } else {
    platform::debugOutput("!!! API Error: " + std::string(name, length) +
                          ". rc=" + std::to_string(systemCode) + "\n");
  }
  RunTimeErrorFromModule7(KernelModule(), kernelError::apiCall,
                          returnAddressMinusOne(__builtin_return_address(0)), name, systemCode, systemCode);
}

trapInfo_interface* CVX_STDCALL CVX_ErrorExitCreate(std::uint32_t code) {
  return detail::createError(code, returnAddressMinusOne(__builtin_return_address(0)),
                             __builtin_frame_address(0));
}

void CVX_STDCALL CVX_ErrorExit(std::uint32_t code) {
  TrapFail(detail::createError(code, returnAddressMinusOne(__builtin_return_address(0)),
                               __builtin_frame_address(0)));
}

void CVX_STDCALL CVX_ErrorExit7(const trapInfo_interface* error) {
  TrapFail(error);
}

void CVX_STDCALL SetRavaveExceptionPredicate(const RRavaveExceptionPredicateStruct* hook,
                                             RRavaveExceptionPredicateStruct** saved) {
  auto* copy =
      reinterpret_cast<RRavaveExceptionPredicateStruct*>(AllocHeap(sizeof(RRavaveExceptionPredicateStruct)));
  *copy = currentHook;
  if (saved && platform::isWritable(saved, sizeof *saved)) *saved = copy;
  if (hook && platform::isReadable(hook, sizeof *hook)) currentHook = *hook;
}

} // namespace cvx::kernel

using namespace cvx::kernel;

// Entries used by the engine's assembly (backtrackAndTraps.S).
extern "C" {

[[noreturn]] __attribute__((visibility("hidden"))) void cvxk_raiseStackCorrupted() {
  TrapInfo* error = detail::createError(kernelError::stackCorrupted, reinterpret_cast<const void*>(&Run_Fail),
                                        __builtin_frame_address(0));
  error->setDescription(u"Stack is corrupted");
  raiseKernelException(error, cvx::platform::kExceptionNonContinuable);
}

[[noreturn]] __attribute__((visibility("hidden"))) void cvxk_raiseUncaught(const trapInfo_interface* error) {
  raiseKernelException(error, 0);
}

[[noreturn]] __attribute__((visibility("hidden"))) void cvxk_raiseErrorExitAt(std::uint32_t code,
                                                                              const void* address) {
  TrapFail(detail::createError(code, address, __builtin_frame_address(0)));
}

[[noreturn]] __attribute__((visibility("hidden"))) void cvxk_raiseFromTrap(const trapInfo_interface* error) {
  detail::callHookContained(error);
  TrapFail(error);
}

} // extern "C"

extern "C" [[noreturn]] __attribute__((visibility("hidden"))) void
cvxk_raiseHeapExhausted(std::uint32_t code, std::uint32_t size, std::uint32_t again) {
  RunTimeErrorFromModule7(KernelModule(), code, nullptr, size, again);
}
