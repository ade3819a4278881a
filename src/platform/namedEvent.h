// Named events shared between processes: created or opened by name with manual reset, signalled,
// waited on and closed. A manual-reset event stays signalled once set, so every waiter wakes.
// Over POSIX a named semaphore stands in: setting posts it, and a waiter that takes the post
// gives it back, which keeps the event signalled for the next waiter.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::platform {

class namedEvent {
public:
  // Creates the event, non-signalled, or opens it when another process created it first.
  // Raises std::system_error when neither works.
  static std::unique_ptr<namedEvent> createOrOpen(std::u16string_view name);
  // Opens an event that exists; nullptr when there is none of that name.
  static std::unique_ptr<namedEvent> tryOpen(std::u16string_view name);

  ~namedEvent();
  namedEvent(const namedEvent&) = delete;
  namedEvent& operator=(const namedEvent&) = delete;

  // Signals the event (it stays signalled).
  void set();
  // Waits until the event is signalled (true) or the time limit passes (false); no limit when
  // `limit` is empty.
  bool wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // Removes the name from the system, so that a later createOrOpen makes a fresh event. Handles
  // already open keep working.
  void removeName();

private:
  namedEvent(void* handle, std::string systemName);
  void* handle_;
  std::string systemName_;
};

} // namespace cvx::platform
