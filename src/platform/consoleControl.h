// Console control events over POSIX signals: Ctrl+C arrives as SIGINT and is handed to the
// installed console control handlers, the most recently added first. A handler that returns true
// consumes the event; when every handler returns false (or none is installed) the event gets the
// default handling, which ends the process.
#pragma once

namespace cvx::platform {

// The event types handlers receive.
enum consoleControlEvent : unsigned { ctrlCEvent = 0, ctrlBreakEvent = 1, ctrlCloseEvent = 2 };

// A console control handler. It runs inside the signal handler, so it may only do what is safe
// there (store into atomics, for example).
using consoleControlHandler = bool (*)(unsigned eventType);

// Adds (add = true) or removes a handler. Returns false when the handler cannot be added (the
// table is full, or the signal cannot be caught) or was not installed when removing.
bool setConsoleCtrlHandler(consoleControlHandler handler, bool add);

} // namespace cvx::platform
