// The process and thread services of kernel32 for images: ExitProcess, GetCommandLineW (with
// lstrlenW to measure it), GetLastError and SetLastError; CreateThread, WaitForSingleObject and
// GetExitCodeThread over the platform's threads (so that each started thread gets its thread block and
// thread-local storage), their handles in the images' handle table.
#include "cvxexec/callerMemory.h"
#include "cvxexec/commandLine.h"
#include "cvxexec/handleTable.h"
#include "cvxexec/programModules.h"
#include "cvxexec/serviceCall.h"
#include "cvxexec/serviceTables.h"
#include "cvxkern/heap.h"
#include "platform/i386/threadStart.h"

namespace cvx::exec {
namespace {

constexpr std::uint32_t waitObject0 = 0, waitTimeout = 0x102, waitFailed = 0xFFFFFFFFu;
// Thread creation flags understood: a stack size that is a reservation (the size is a minimum
// either way here). Starting suspended is not offered.
constexpr std::uint32_t stackSizeIsReservation = 0x10000;

void STDCALL exitProcess(unsigned code) {
  detachProgramDlls();
  platform::exitProcess(code);
}

const char16_t* STDCALL getCommandLineW() {
  return imageCommandLine();
}

// The length of a zero-terminated text; 0 for a null or unreachable one, as the system answers.
std::uint32_t STDCALL lstrlenW(const char16_t* text) {
  serviceCall call;
  std::optional<std::u16string_view> measured = callerText(text, 0x7FFFFFFE);
  return measured ? static_cast<std::uint32_t>(measured->size()) : 0;
}

std::uint32_t STDCALL getLastError() {
  return platform::lastSystemError();
}

void STDCALL setLastError(std::uint32_t code) {
  platform::setLastSystemError(code);
}

// A started thread's routine and argument, in a block the collector scans: the argument may be
// the only reference to a block of the heap, and the new thread is not known to the collector
// (its stack is not scanned) until it has attached.
struct threadStart {
  platform::ThreadRoutine routine;
  void* argument;
};

// Runs on the new thread once it has attached: the argument moves to its stack before the block
// that kept it goes.
std::uint32_t STDCALL runThreadStart(void* block) {
  threadStart start = *static_cast<threadStart*>(block);
  kernel::ReleaseHeap(block);
  return start.routine(start.argument);
}

std::uint32_t STDCALL createThread(void* /*security*/, std::uint32_t stackSize,
                                   platform::ThreadRoutine routine, void* argument, std::uint32_t flags,
                                   std::uint32_t* threadId) {
  serviceCall call;
  if (!routine || (flags & ~stackSizeIsReservation) != 0) return call.fail(winError::invalidParameter, 0u);
  auto* start = reinterpret_cast<threadStart*>(kernel::AllocUncollectableHeap(sizeof(threadStart)));
  *start = {routine, argument};
  std::uint32_t thread = platform::startThread(runThreadStart, start, stackSize, threadId);
  if (!thread) {
    kernel::ReleaseHeap(start);
    return call.fail(winError::notEnoughMemory, 0u);
  }
  auto entry = std::make_shared<handleEntry>();
  entry->what = handleEntry::kind::thread;
  entry->thread = thread;
  return imageHandles().add(std::move(entry));
}

std::shared_ptr<handleEntry> threadEntry(std::uint32_t handle) {
  std::shared_ptr<handleEntry> entry = imageHandles().find(handle);
  return entry && entry->what == handleEntry::kind::thread ? entry : nullptr;
}

std::uint32_t STDCALL waitForSingleObject(std::uint32_t handle, std::uint32_t milliseconds) {
  serviceCall call;
  std::shared_ptr<handleEntry> entry = threadEntry(handle);
  if (entry) switch (platform::waitForThread(entry->thread, milliseconds)) {
    case platform::ThreadWait::ended:
      return waitObject0;
    case platform::ThreadWait::timedOut:
      return waitTimeout;
    case platform::ThreadWait::unknownHandle:
      break;
    }
  return call.fail(winError::invalidHandle, waitFailed);
}

std::uint32_t STDCALL getExitCodeThread(std::uint32_t handle, std::uint32_t* code) {
  serviceCall call;
  if (!code) return call.fail(winError::invalidParameter, 0u);
  std::shared_ptr<handleEntry> entry = threadEntry(handle);
  if (!entry || !platform::threadExitCode(entry->thread, code)) return call.fail(winError::invalidHandle, 0u);
  return 1;
}

} // namespace

std::span<const systemService> processServices() {
  // Constant data, ready for a look-up during static initialisation too.
  static const systemService processTable[] = {
      CVX_SERVICE_ENTRY(exitProcess, "ExitProcess"),   CVX_SERVICE_ENTRY(getCommandLineW, "GetCommandLineW"),
      CVX_SERVICE_ENTRY(lstrlenW, "lstrlenW"),         CVX_SERVICE_ENTRY(getLastError, "GetLastError"),
      CVX_SERVICE_ENTRY(setLastError, "SetLastError"),
  };
  return processTable;
}

std::span<const systemService> threadServices() {
  // Constant data, ready for a look-up during static initialisation too.
  static const systemService threadTable[] = {
      CVX_SERVICE_ENTRY(createThread, "CreateThread"),
      CVX_SERVICE_ENTRY(waitForSingleObject, "WaitForSingleObject"),
      CVX_SERVICE_ENTRY(getExitCodeThread, "GetExitCodeThread"),
  };
  return threadTable;
}

} // namespace cvx::exec
