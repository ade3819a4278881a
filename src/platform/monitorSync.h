// Mutexes and manual-reset events for the language's monitors, standing in for the system's
// mutex and event objects. A mutex is recursive and owned by one thread at a time; an event is
// signalled or reset until changed. Both kinds wait on one process-wide condition variable, so a
// thread can wait for a mutex and an event at once (the system's wait for multiple objects).
#pragma once

#include <cstdint>

namespace cvx::platform {

struct MonitorMutex;
struct ManualResetEvent;

// System error codes of the failures below.
inline constexpr std::uint32_t errorInvalidHandle = 6, errorNotEnoughMemory = 8, errorNotOwner = 288;

// Null when it cannot be created (*error receives the system error code).
MonitorMutex* createMonitorMutex(std::uint32_t* error);
ManualResetEvent* createManualResetEvent(bool signalled, std::uint32_t* error);
// Waits without time limit until the calling thread owns the mutex (again, when it owns it).
bool enterMonitorMutex(MonitorMutex* mutex, std::uint32_t* error);
// Releases one level of ownership; fails when the calling thread does not own the mutex.
bool leaveMonitorMutex(MonitorMutex* mutex, std::uint32_t* error);
bool setManualResetEvent(ManualResetEvent* event, bool signalled, std::uint32_t* error);
// Waits until the mutex can be owned and the event is signalled, both at once, then owns it.
bool enterMonitorMutexWhenSignalled(MonitorMutex* mutex, ManualResetEvent* event, std::uint32_t* error);
// The number of threads waiting in the calls above (for tests that hand over without sleeping).
std::uint32_t waitingMonitorThreads();

} // namespace cvx::platform
