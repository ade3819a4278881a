// The memory provider: the only way the debugger reads and writes the debugged process. It keeps
// software breakpoints (a planted 0xCC and the byte it replaced) and hides them from every read
// but the raw one. Its operations are declared in the order of the environment's slot table; the
// raw ones (21 to 28) forward to the RawMemory it stands on. No operation raises an error: the
// status tells how the last transfer went.
#pragma once

#include "cvxdebug/core/rawMemory.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cvx::debug {

class memoryProvider {
public:
  static constexpr std::uint32_t defaultTextLimit = 1000;
  // 0xFFFFFFFF as a text limit: use the provider's own.
  static constexpr std::uint32_t useTextLimit = 0xFFFFFFFFu;
  // Second attempt of a wide text read whose terminator lay beyond the first.
  static constexpr std::uint32_t wideTextRetryLimit = 0x100000;

  explicit memoryProvider(RawMemory& raw) : raw(raw) {}
  memoryProvider(const memoryProvider&) = delete;
  memoryProvider& operator=(const memoryProvider&) = delete;

  void setTextLimit(std::uint32_t bytes) { limit = bytes; }                           // 0
  std::uint32_t textLimit() const { return limit; }                                   // 1
  std::uint32_t status() const { return static_cast<std::uint32_t>(state); }          // 2
  void setStatus(std::uint32_t value) { state = static_cast<transferStatus>(value); } // 3
  void read(std::uint32_t address, std::uint8_t* out, std::size_t count);             // 4
  std::uint8_t readByte(std::uint32_t address);                                       // 5
  std::uint16_t readWord(std::uint32_t address);                                      // 6
  std::uint32_t readDword(std::uint32_t address);                                     // 7
  double readReal(std::uint32_t address);                                             // 8
  // The n data bytes of a binary; the run time's block holds n + 4 in the word before them.
  std::vector<std::uint8_t> readBinary(std::uint32_t address, std::uint32_t n);               // 9
  std::u16string readWideText(std::uint32_t address, std::uint32_t byteLimit);                // 10
  std::string readAnsiText(std::uint32_t address, std::uint32_t byteLimit);                   // 11
  std::u16string readWideTextAnyLength(std::uint32_t address);                                // 12
  void write(std::uint32_t address, const std::uint8_t* in, std::size_t count);               // 13
  std::uint32_t writeDword(std::uint32_t address, const std::uint32_t& value);                // 14
  void readDwordInto(std::uint32_t& result, std::uint32_t address);                           // 15
  void setBreakpoint(std::uint32_t address);                                                  // 16
  void clearBreakpoint(std::uint32_t address);                                                // 17
  void noOperation() {}                                                                       // 18
  bool isBreakpointByte(std::uint32_t address);                                               // 19
  bool hasBreakpoint(std::uint32_t address) const { return breakpoints.count(address) != 0; } // 20
  void rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count);                  // 21
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) {                  // 22
    return raw.readableLength(address, count);
  }
  std::uint32_t lastOsError() { return raw.lastOsError(); } // 23
  void recordOsError() { raw.recordOsError(); }             // 24
  void reserved25() {}                                      // 25
  bool reserved26() const { return false; }                 // 26
  bool reserved27() const { return false; }                 // 27
  bool reserved28() const { return false; }                 // 28

  // True when the last transfer was complete.
  bool ok() const { return state == transferStatus::complete; }

private:
  // Characters up to the first zero within the bytes read; npos when there is none.
  static std::size_t terminatorIn(const std::vector<std::uint8_t>& bytes, std::size_t characters);

  RawMemory& raw;
  transferStatus state = transferStatus::complete;
  std::uint32_t limit = defaultTextLimit;
  std::map<std::uint32_t, std::uint8_t> breakpoints; // address -> the byte the 0xCC replaced
};

} // namespace cvx::debug
