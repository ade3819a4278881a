// The kernel32.dll services bound for images (see systemImports.h), with the system's calling
// convention (stdcall) and results: a thread handle or 0, WAIT_OBJECT_0 / WAIT_TIMEOUT /
// WAIT_FAILED, TRUE / FALSE. A failure sets the thread's last error as the system would.
#include "cvxexec/systemImports.h"

#include "platform/i386/threadStart.h"
#include "platform/processServices.h"

#include <cstdint>

namespace cvx::exec {
namespace {

#define STDCALL __attribute__((stdcall))

constexpr std::uint32_t waitObject0 = 0, waitTimeout = 0x102, waitFailed = 0xFFFFFFFFu;
constexpr std::uint32_t errorInvalidHandle = 6, errorNotEnoughMemory = 8, errorInvalidParameter = 87;
// Thread creation flags understood: a stack size that is a reservation (the size is a minimum
// either way here). Starting suspended is not offered.
constexpr std::uint32_t stackSizeIsReservation = 0x10000;

void STDCALL exitProcess(unsigned code) {
  platform::exitProcess(code);
}

std::uint32_t STDCALL createThread(void* /*security*/, std::uint32_t stackSize,
                                   platform::ThreadRoutine routine, void* argument, std::uint32_t flags,
                                   std::uint32_t* threadId) {
  if (!routine || (flags & ~stackSizeIsReservation) != 0) {
    platform::setLastSystemError(errorInvalidParameter);
    return 0;
  }
  std::uint32_t handle = platform::startThread(routine, argument, stackSize, threadId);
  if (!handle) platform::setLastSystemError(errorNotEnoughMemory);
  return handle;
}

std::uint32_t STDCALL waitForSingleObject(std::uint32_t handle, std::uint32_t milliseconds) {
  switch (platform::waitForThread(handle, milliseconds)) {
  case platform::ThreadWait::ended:
    return waitObject0;
  case platform::ThreadWait::timedOut:
    return waitTimeout;
  case platform::ThreadWait::unknownHandle:
    break;
  }
  platform::setLastSystemError(errorInvalidHandle);
  return waitFailed;
}

std::uint32_t STDCALL getExitCodeThread(std::uint32_t handle, std::uint32_t* code) {
  if (!code || !platform::threadExitCode(handle, code)) {
    platform::setLastSystemError(code ? errorInvalidHandle : errorInvalidParameter);
    return 0;
  }
  return 1;
}

std::uint32_t STDCALL closeHandle(std::uint32_t handle) {
  if (platform::closeThreadHandle(handle)) return 1;
  platform::setLastSystemError(errorInvalidHandle);
  return 0;
}

struct SystemImport {
  std::string_view name;
  const void* address;
};

const SystemImport systemImports[] = {
    {"ExitProcess", reinterpret_cast<const void*>(&exitProcess)},
    {"CreateThread", reinterpret_cast<const void*>(&createThread)},
    {"WaitForSingleObject", reinterpret_cast<const void*>(&waitForSingleObject)},
    {"GetExitCodeThread", reinterpret_cast<const void*>(&getExitCodeThread)},
    {"CloseHandle", reinterpret_cast<const void*>(&closeHandle)},
};

} // namespace

const void* findSystemImport(std::string_view name) {
  for (const SystemImport& entry : systemImports)
    if (entry.name == name) return entry.address;
  return nullptr;
}

} // namespace cvx::exec
