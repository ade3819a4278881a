// The kernel's load-time set-up and the start-up and shut-down entries of units: one-time set-up,
// root registration of units, goals run inside the outermost handler (which turns an escaping
// error or exception into the fatal report and an exit code), and the application exit code.
#include "cvxkern/startup.h"

#include "cvxkern/engine.h"
#include "cvxkern/errorInternals.h"
#include "cvxkern/heap.h"
#include "cvxkern/heapInternals.h"
#include "cvxkern/memoryProfiler.h"
#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"
#include "platform/i386/threadStart.h"
#include "platform/processServices.h"
#include "platform/settings.h"

#include <atomic>

namespace cvx::kernel {
namespace {

std::atomic<bool> setUpDone{false};
std::atomic<bool> isExecutable{false};
std::atomic<bool> lastUnitDynamic{false};
std::atomic<std::uint32_t> applicationExitCode{0};
ModuleHandle executableModule = nullptr;
void (*processEndNotification)() = nullptr;

void loadGoalFpuControlWord() {
  std::uint16_t word;
  asm volatile("fninit\n\tfnstcw %0" : "=m"(word));
  word = static_cast<std::uint16_t>((word & 0xE3F2) | kGoalFpuControlWord);
  asm volatile("fnclex\n\tfldcw %0" ::"m"(word));
}

std::uint32_t CVX_STDCALL oneTimeSetUp() {
  asm volatile("cld");
  loadGoalFpuControlWord();
  return 0;
}

std::uint32_t ensureSetUp() {
  if (setUpDone.exchange(true)) return 0;
  return RunTrappedProgramWithDiagnostics(oneTimeSetUp);
}

struct GuardedGoal {
  Goal goal;
};

std::uint32_t CVX_STDCALL finalizeAllGoal() {
  return static_cast<std::uint32_t>(FinalizeAll());
}

} // namespace

void KernelProcessAttach() {
  static std::atomic<bool> attached{false};
  if (attached.exchange(true)) return;
  platform::setTrapHandlerMark(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&traphandler)));
  platform::setThreadExitHook(detail::forgetCurrentThread);
  // Threads the program starts are known to the collector from their first instruction.
  platform::setThreadStartHook([] { ThreadAttachCurrent(); });
  platform::attachThreadBlock();
  platform::installExceptionDispatch();
  SetExceptionLogLevel(platform::readExceptionLogLevel());
  detail::startCollector();
  KernelUnitInitialization(nullptr);
}

std::uint32_t CVX_STDCALL KernelUnitInitialization(ModuleHandle module) {
  lastUnitDynamic = false;
  if (std::uint32_t failure = ensureSetUp()) return failure;
  // A null handle stands for the executable (null until the program loader names its image).
  if (!module) module = executableModule;
  if (module && module != KernelModule()) CVX_registrate_moduleGcRoot2(module, false);
  return 0;
}

std::uint32_t CVX_STDCALL KernelUnitInitialization2(ModuleHandle module, bool dynamic) {
  lastUnitDynamic = dynamic;
  if (std::uint32_t failure = ensureSetUp()) return failure;
  if (module && module != KernelModule()) CVX_registrate_moduleGcRoot2(module, dynamic);
  return 0;
}

bool CVX_STDCALL LastKernelUnitIsDynamic() {
  return lastUnitDynamic;
}

std::uint32_t CVX_STDCALL ExeInitialization() {
  isExecutable = true;
  return ensureSetUp();
}

std::uint32_t CVX_STDCALL RunGoal(Goal goal) {
  loadGoalFpuControlWord();
  return RunTrappedProgramWithDiagnostics(goal);
}

std::uint32_t CVX_STDCALL RunTrappedProgramWithDiagnostics(Goal goal) {
  applicationExitCode = 0;
  if (!platform::currentThreadBlock()) ThreadAttachCurrent();
  GuardedGoal run{goal};
  platform::ExceptionRecord caught{};
  if (platform::runGuarded([](void* g) { static_cast<GuardedGoal*>(g)->goal(); }, &run, &caught))
    return applicationExitCode;
  if (caught.code == kErrorExceptionCode && caught.parameterCount == 2 &&
      caught.parameters[0] == kErrorExceptionCode) {
    auto* error = reinterpret_cast<const trapInfo_interface*>(caught.parameters[1]);
    detail::showFatalReport(error);
    return error->getErrorCode();
  }
  // An overflow check reports the address after the checking instruction.
  if (caught.code == platform::exceptionCode::integerOverflow) caught.address -= 1;
  trapInfo_interface* error = detail::createErrorFromException(caught, __builtin_frame_address(0));
  detail::showFatalReport(error);
  return 1;
}

void CVX_STDCALL SetApplicationExitCode(std::uint32_t code) {
  applicationExitCode = code;
}
std::uint32_t CVX_STDCALL GetExitCode() {
  return applicationExitCode;
}

void CVX_STDCALL ExeTermination(std::uint32_t exitCode) {
  RunTrappedProgramWithDiagnostics(finalizeAllGoal);
  if (processEndNotification) processEndNotification();
  platform::exitProcess(exitCode);
}

void CVX_STDCALL KernelUnitTermination(ModuleHandle) {}
void CVX_STDCALL Run_Succeed() {}

void CVX_STDCALL FPU_Initialization() {
  loadGoalFpuControlWord();
}

ModuleHandle CVX_STDCALL GetHinstanceFromWinMain() {
  return executableModule;
}
void SetExecutableModule(ModuleHandle module) {
  executableModule = module;
}
void SetProcessEndNotification(void (*notify)()) {
  processEndNotification = notify;
}

namespace {
// The library's load notification: the kernel is ready before any program code runs.
__attribute__((constructor)) void kernelLoad() {
  KernelProcessAttach();
}

// Unload: close the memory profile.
__attribute__((destructor)) void kernelUnload() {
  if (setUpDone.exchange(false) && IsMemoryProfilingON()) memProf_Close();
}
} // namespace

} // namespace cvx::kernel
