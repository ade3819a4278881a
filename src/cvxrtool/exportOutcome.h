// How an export ends. The kernel unwinds an error or a failure like a long jump, without running
// destructors, so every export does its work in a function whose objects are gone by the time
// the outcome is settled: `settle` then returns, fails the call (the kernel's failure) or raises
// 6005 with a text that starts with the export's name (through the GUI library's error call).
#pragma once

#include <string_view>

namespace cvx::rtool {

struct exportOutcome {
  enum class ending { returned, failed, raised };
  ending how = ending::returned;
  const char16_t* text = nullptr; // on the collected heap or static

  static exportOutcome done() { return {}; }
  static exportOutcome fail() { return {ending::failed, nullptr}; }
  static exportOutcome raise(const char16_t* text) { return {ending::raised, text}; }
  // A text of the core (8-bit, the operation's name first), copied to the heap.
  static exportOutcome raise(std::string_view text);
};

inline constexpr int resourceErrorCode = 6005;

void settle(const exportOutcome& outcome);

} // namespace cvx::rtool
