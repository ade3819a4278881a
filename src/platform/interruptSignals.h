// Interrupts of a tool that stops its own work when asked: SIGINT, SIGTERM and SIGABRT each
// call the given function once and are ignored from then on, so that the tool can remove what it
// has half written before it ends.
#pragma once

namespace cvx::platform {

// `noted` runs inside the signal handler: it may only store into atomics.
void onInterruptSignals(void (*noted)());

} // namespace cvx::platform
