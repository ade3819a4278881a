// Threads that a program starts (see threadStart.h). Each started thread shares a small state with
// the table of open handles: the thread marks it ended after its block is released, waiters sleep
// on its condition; the state goes when both the thread and the last handle are done with it.
#include "platform/i386/threadStart.h"

#include "platform/i386/threadBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace cvx::platform {
namespace {

// The mutex guards done and exitCode. routine and argument are set before the thread is created
// and not changed afterwards, so the thread reads them without locking.
struct StartedThread {
  ThreadRoutine routine;
  void* argument;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::uint32_t exitCode = kThreadStillActive;
};

std::atomic<void (*)()> threadStartHook{nullptr};

// Guards the handle map and nextHandle. It is not held while a thread's own mutex is taken, so a
// long wait on one thread does not block the table.
std::mutex tableMutex;
std::map<std::uint32_t, std::shared_ptr<StartedThread>>& openHandles() {
  static std::map<std::uint32_t, std::shared_ptr<StartedThread>> handles;
  return handles;
}
// Handles count up in steps of four from 0x1000, as the system's do; 0 means failure.
std::uint32_t nextHandle = 0x1000;
std::atomic<std::uint32_t> nextThreadId{1};

// Returns a shared copy, so the state outlives a closeThreadHandle that runs while the caller
// still waits on it.
std::shared_ptr<StartedThread> findThread(std::uint32_t handle) {
  std::lock_guard lock(tableMutex);
  auto found = openHandles().find(handle);
  return found == openHandles().end() ? nullptr : found->second;
}

void* runStartedThread(void* argument) {
  auto* owned = static_cast<std::shared_ptr<StartedThread>*>(argument);
  std::shared_ptr<StartedThread> thread = std::move(*owned);
  delete owned;
  // The pthread_create wrapper leaves %fs cleared, so a block is needed before the routine runs. A
  // hook replaces the plain attach rather than adding to it.
  if (auto hook = threadStartHook.load())
    hook();
  else
    attachThreadBlock();
  std::uint32_t code = thread->routine(thread->argument);
  detachThreadBlock();
  // Declared after thread, the lock is released before that reference goes, which may be the last
  // one and destroy the mutex.
  std::lock_guard lock(thread->mutex);
  thread->exitCode = code;
  thread->done = true;
  thread->ended.notify_all();
  return nullptr;
}

} // namespace

void setThreadStartHook(void (*hook)()) {
  threadStartHook = hook;
}

std::uint32_t startThread(ThreadRoutine routine, void* argument, std::uint32_t stackSize,
                          std::uint32_t* threadId) {
  auto thread = std::make_shared<StartedThread>();
  thread->routine = routine;
  thread->argument = argument;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize) pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  // pthread_create passes a single pointer, so the reference travels in a heap holder: the new
  // thread deletes it, or the failure path below does.
  auto* handedOver = new std::shared_ptr<StartedThread>(thread);
  std::uint32_t handle;
  {
    std::lock_guard lock(tableMutex);
    handle = nextHandle;
    nextHandle += 4;
    openHandles()[handle] = thread;
  }
  pthread_t id;
  int failed = pthread_create(&id, &attributes, runStartedThread, handedOver);
  pthread_attr_destroy(&attributes);
  if (failed) {
    delete handedOver;
    std::lock_guard lock(tableMutex);
    openHandles().erase(handle);
    return 0;
  }
  // A counter separate from the handles: the first successful start gets handle 0x1000 and, if
  // asked for, id 1.
  if (threadId) *threadId = nextThreadId++;
  return handle;
}

ThreadWait waitForThread(std::uint32_t handle, std::uint32_t milliseconds) {
  std::shared_ptr<StartedThread> thread = findThread(handle);
  if (!thread) return ThreadWait::unknownHandle;
  std::unique_lock lock(thread->mutex);
  if (milliseconds == kWaitForever) {
    thread->ended.wait(lock, [&] { return thread->done; });
    return ThreadWait::ended;
  }
  // With 0 milliseconds this only polls: it reports timedOut at once unless done is already set.
  bool done =
      thread->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return thread->done; });
  return done ? ThreadWait::ended : ThreadWait::timedOut;
}

// Until the thread ends this yields kThreadStillActive, which a routine returning that same value
// also produces.
bool threadExitCode(std::uint32_t handle, std::uint32_t* code) {
  std::shared_ptr<StartedThread> thread = findThread(handle);
  if (!thread) return false;
  std::lock_guard lock(thread->mutex);
  *code = thread->exitCode;
  return true;
}

// Closing does not stop the thread, which holds its own reference; a second close returns false.
bool closeThreadHandle(std::uint32_t handle) {
  std::lock_guard lock(tableMutex);
  return openHandles().erase(handle) == 1;
}

} // namespace cvx::platform
