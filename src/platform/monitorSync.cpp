// Implements monitorSync.h over one mutex and one condition variable for all monitor objects;
// a state change wakes the waiters only when there are any.
#include "monitorSync.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace cvx::platform {

// Once created, both fields are read and written only under monitors().lock; owner matters only
// while depth is above 0.
struct MonitorMutex {
  std::thread::id owner;
  std::uint32_t depth = 0;
};

struct ManualResetEvent {
  bool signalled = false;
};

namespace {

struct Monitors {
  std::mutex lock;
  std::condition_variable changed;
  // Changed only under lock, so a thread that changes state under the same lock counts every
  // waiter already asleep.
  std::uint32_t waiting = 0;
};

Monitors& monitors() {
  static auto* instance = new Monitors; // lives as long as the process
  return *instance;
}

bool ownable(const MonitorMutex& mutex) {
  return mutex.depth == 0 || mutex.owner == std::this_thread::get_id();
}

bool take(MonitorMutex& mutex) {
  mutex.owner = std::this_thread::get_id();
  ++mutex.depth;
  return true;
}

// Runs ready with the lock held; wait gives the lock up during sleep. The loop tests again because
// a wake may be spurious or meant for another mutex or event.
template <class Ready> void waitUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
  Monitors& m = monitors();
  while (!ready()) {
    ++m.waiting;
    m.changed.wait(lock);
    --m.waiting;
  }
}

// Wakes all, since a single wake could reach a thread whose own condition is still false.
void wakeWaiters() {
  if (monitors().waiting) monitors().changed.notify_all();
}

bool invalid(const void* handle, std::uint32_t* error) {
  if (handle) return false;
  *error = errorInvalidHandle;
  return true;
}

} // namespace

MonitorMutex* createMonitorMutex(std::uint32_t* error) {
  auto* mutex = new (std::nothrow) MonitorMutex;
  if (!mutex) *error = errorNotEnoughMemory;
  return mutex;
}

ManualResetEvent* createManualResetEvent(bool signalled, std::uint32_t* error) {
  auto* event = new (std::nothrow) ManualResetEvent;
  if (!event) {
    *error = errorNotEnoughMemory;
    return nullptr;
  }
  event->signalled = signalled;
  return event;
}

bool enterMonitorMutex(MonitorMutex* mutex, std::uint32_t* error) {
  if (invalid(mutex, error)) return false;
  std::unique_lock lock(monitors().lock);
  waitUntil(lock, [&] { return ownable(*mutex); });
  return take(*mutex);
}

bool leaveMonitorMutex(MonitorMutex* mutex, std::uint32_t* error) {
  if (invalid(mutex, error)) return false;
  std::lock_guard lock(monitors().lock);
  if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) {
    *error = errorNotOwner;
    return false;
  }
  // After two enters depth is 2: the first leave makes it 1 and keeps the owner, the second makes
  // it 0 and frees the mutex.
  if (--mutex->depth == 0) {
    mutex->owner = std::thread::id();
    wakeWaiters();
  }
  return true;
}

bool setManualResetEvent(ManualResetEvent* event, bool signalled, std::uint32_t* error) {
  if (invalid(event, error)) return false;
  std::lock_guard lock(monitors().lock);
  event->signalled = signalled;
  // A reset makes no waiter's condition true, so it wakes nobody.
  if (signalled) wakeWaiters();
  return true;
}

bool enterMonitorMutexWhenSignalled(MonitorMutex* mutex, ManualResetEvent* event, std::uint32_t* error) {
  if (invalid(mutex, error) || invalid(event, error)) return false;
  std::unique_lock lock(monitors().lock);
  // The lock stays held from this test through take, so no other thread can reset the event or
  // take the mutex in between. A caller that already owns the mutex keeps it while waiting.
  waitUntil(lock, [&] { return ownable(*mutex) && event->signalled; });
  return take(*mutex);
}

std::uint32_t waitingMonitorThreads() {
  std::lock_guard lock(monitors().lock);
  // Woken threads still count until they regain the lock.
  return monitors().waiting;
}

} // namespace cvx::platform
