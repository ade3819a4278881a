// Console control handlers over SIGINT. The handler table is a small array of atomic function
// pointers, so the signal handler reads it without locks; SIGINT is caught while at least one
// handler is installed and goes back to its default disposition when the last one is removed.
#include "platform/consoleControl.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <signal.h>

namespace cvx::platform {
namespace {

constexpr std::size_t maxHandlers = 8;
std::array<std::atomic<consoleControlHandler>, maxHandlers> handlers{};
std::mutex tableLock; // orders adds and removes; the signal handler does not take it

void defaultHandling(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  raise(signalNumber);
}

extern "C" void onConsoleSignal(int signalNumber) {
  // The most recently added handler is asked first.
  for (std::size_t i = maxHandlers; i-- > 0;) {
    consoleControlHandler handler = handlers[i].load(std::memory_order_acquire);
    if (handler && handler(ctrlCEvent)) return;
  }
  defaultHandling(signalNumber);
}

bool catchSignal(bool on) {
  struct sigaction action {};
  action.sa_handler = on ? onConsoleSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0;
}

bool anyInstalled() {
  for (auto& slot : handlers)
    if (slot.load(std::memory_order_relaxed)) return true;
  return false;
}

} // namespace

bool setConsoleCtrlHandler(consoleControlHandler handler, bool add) {
  if (!handler) return false;
  std::lock_guard guard(tableLock);
  if (add) {
    // Handlers fill the table from the front, so a later one has a higher index.
    for (auto& slot : handlers) {
      if (slot.load(std::memory_order_relaxed)) continue;
      slot.store(handler, std::memory_order_release);
      if (catchSignal(true)) return true;
      slot.store(nullptr, std::memory_order_release);
      return false;
    }
    return false;
  }
  for (std::size_t i = maxHandlers; i-- > 0;) {
    if (handlers[i].load(std::memory_order_relaxed) != handler) continue;
    // Close the gap so that the order of the remaining handlers stays as added.
    for (std::size_t j = i; j + 1 < maxHandlers; ++j)
      handlers[j].store(handlers[j + 1].load(std::memory_order_relaxed), std::memory_order_release);
    handlers[maxHandlers - 1].store(nullptr, std::memory_order_release);
    if (!anyInstalled()) catchSignal(false);
    return true;
  }
  return false;
}

} // namespace cvx::platform
