// The interrupt signals of interruptSignals.h, caught with the C library's signal().
#include "platform/interruptSignals.h"

#include <atomic>
#include <csignal>

namespace cvx::platform {
namespace {

std::atomic<void (*)()> notedInterrupt{nullptr};

extern "C" void onInterruptSignal(int signalNumber) {
  std::signal(signalNumber, SIG_IGN);
  if (void (*noted)() = notedInterrupt.load()) noted();
}

} // namespace

void onInterruptSignals(void (*noted)()) {
  notedInterrupt.store(noted);
  for (int s : {SIGINT, SIGTERM, SIGABRT}) std::signal(s, onInterruptSignal);
}

} // namespace cvx::platform
