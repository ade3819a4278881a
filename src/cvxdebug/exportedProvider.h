// The memory provider that the library hands to the session: the environment's table of 29
// operations over the core's provider and the raw transfers it stands on (the debugged process
// named by its handle, for the provider that dbg_CreateMemoryProvider makes).
#pragma once

#include "cvxdebug/core/memoryProvider.h"
#include "cvxdebug/environmentInterfaces.h"
#include "runtimeCore/languageBoolean.h"

#include <memory>

namespace cvx::debug {

// Presents the core's memory provider through the interface that the session calls. It owns the
// raw transfers and builds the core provider over them, and nearly every operation goes straight
// to that provider, which therefore holds the text limit, status and breakpoints. Conversions
// happen at this edge: truth values become the language's booleans, and results that need a block
// are built in the source file. The reserved operations keep their places in the interface and do
// nothing or answer false.
class exportedProvider final : public ide::debug::memoryProvider_interface {
public:
  // The argument must not be null. The core provider is built from *raw and not from *transfers,
  // because the move has already emptied the parameter by then.
  explicit exportedProvider(std::unique_ptr<RawMemory> transfers) : raw(std::move(transfers)), memory(*raw) {}
  // A copy would need a second owner for the same raw transfers, so the object is handled by
  // pointer only.
  exportedProvider(const exportedProvider&) = delete;
  exportedProvider& operator=(const exportedProvider&) = delete;
  ~exportedProvider() = default;

  void CVX_DEBUG_CALL setTextLimit(std::uint32_t bytes) override { memory.setTextLimit(bytes); }
  std::uint32_t CVX_DEBUG_CALL textLimit() override { return memory.textLimit(); }
  std::uint32_t CVX_DEBUG_CALL status() override { return memory.status(); }
  void CVX_DEBUG_CALL setStatus(std::uint32_t value) override { memory.setStatus(value); }
  void CVX_DEBUG_CALL read(address at, void* buffer, std::uint32_t count) override;
  std::uint8_t CVX_DEBUG_CALL readByte(address at) override { return memory.readByte(at); }
  std::uint16_t CVX_DEBUG_CALL readWord(address at) override { return memory.readWord(at); }
  std::uint32_t CVX_DEBUG_CALL readDword(address at) override { return memory.readDword(at); }
  double CVX_DEBUG_CALL readReal(address at) override { return memory.readReal(at); }
  std::uint8_t* CVX_DEBUG_CALL readBinary(address at, std::uint32_t count) override;
  char16_t* CVX_DEBUG_CALL readWideText(address at, std::uint32_t byteLimit) override;
  char* CVX_DEBUG_CALL readAnsiText(address at, std::uint32_t byteLimit) override;
  char16_t* CVX_DEBUG_CALL readWideTextAnyLength(address at) override;
  void CVX_DEBUG_CALL write(address at, const void* buffer, std::uint32_t count) override;
  std::uint32_t CVX_DEBUG_CALL writeDword(address at, const std::uint32_t* value) override;
  void CVX_DEBUG_CALL readDwordInto(std::uint32_t* result, address at) override;
  void CVX_DEBUG_CALL setBreakpoint(address at) override { memory.setBreakpoint(at); }
  void CVX_DEBUG_CALL clearBreakpoint(address at) override { memory.clearBreakpoint(at); }
  void CVX_DEBUG_CALL noOperation() override {}
  std::uint32_t CVX_DEBUG_CALL isBreakpointByte(address at) override {
    // The interface returns a 32-bit value in the language's own encoding of truth, so a C++ bool
    // is converted and not simply widened.
    return runtime::toLanguageBoolean(memory.isBreakpointByte(at));
  }
  std::uint32_t CVX_DEBUG_CALL hasBreakpoint(address at) override {
    return runtime::toLanguageBoolean(memory.hasBreakpoint(at));
  }
  void CVX_DEBUG_CALL rawRead(address at, void* buffer, std::uint32_t count) override;
  std::uint32_t CVX_DEBUG_CALL readableLength(address at, std::uint32_t count) override {
    return memory.readableLength(at, count);
  }
  std::uint32_t CVX_DEBUG_CALL lastOsError() override { return memory.lastOsError(); }
  void CVX_DEBUG_CALL recordOsError() override { memory.recordOsError(); }
  void CVX_DEBUG_CALL reserved25() override {}
  // The reserved operations that return a value answer with the language's false, in the same
  // encoding as the breakpoint queries.
  std::uint32_t CVX_DEBUG_CALL reserved26() override { return runtime::languageFalse; }
  std::uint32_t CVX_DEBUG_CALL reserved27() override { return runtime::languageFalse; }
  std::uint32_t CVX_DEBUG_CALL reserved28() override { return runtime::languageFalse; }

private:
  // Must stay declared before memory: members are initialised in declaration order, and memory's
  // constructor dereferences raw. Destruction runs in reverse, so the transfers outlive the
  // provider built on them.
  std::unique_ptr<RawMemory> raw;
  memoryProvider memory;
};

} // namespace cvx::debug
