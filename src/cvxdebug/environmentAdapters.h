// The environment's interface objects seen through the ports of the portable core: its session
// (with the memory provider it owns) and its browse information.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/memoryProvider.h"
#include "cvxdebug/environmentInterfaces.h"

namespace cvx::debug {

// Raw transfers through the session's current provider (asked at every transfer; none: every
// transfer fails). Reads go through its breakpoint-hiding read, so that the core's provider above
// it hides what the session's provider planted.
class interfaceRawMemory : public RawMemory {
public:
  explicit interfaceRawMemory(ide::debug::debugSession_interface* session) : session(session) {}

  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override;
  transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) override;
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) override;
  std::uint32_t lastOsError() override;
  void recordOsError() override;

private:
  ide::debug::memoryProvider_interface* provider() { return session ? session->memoryProvider() : nullptr; }

  ide::debug::debugSession_interface* session;
};

// The environment's session seen as the core's; its reads go through the session's provider.
class environmentSession : public debugSession {
public:
  explicit environmentSession(ide::debug::debugSession_interface* session);
  environmentSession(const environmentSession&) = delete;
  environmentSession& operator=(const environmentSession&) = delete;

  unsigned radix() override;
  unsigned traceLevel() override;
  memoryProvider* provider() override { return &memory; }
  void adoptProvider(memoryProvider*) override {}
  void message(const std::u16string& text) override;
  void progress(const std::u16string& text) override;
  std::uintptr_t processHandle() override;
  std::u16string codeName(std::uint32_t address) override;

private:
  ide::debug::debugSession_interface* session;
  interfaceRawMemory raw;
  memoryProvider memory;
};

// Lines go to the environment's browse information; types are not looked up through it yet.
class environmentBrowse : public browseInfo {
public:
  explicit environmentBrowse(ide::debug::browseInfo_interface* browse) : browse(browse) {}

  std::uint32_t fileByName(const std::u16string& name) override;
  void addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
               std::uint32_t address) override;
  typeObject* lookUpType(const std::u16string&, std::uint32_t, const std::u16string&,
                         std::uint32_t) override {
    return nullptr;
  }

private:
  ide::debug::browseInfo_interface* browse;
};

} // namespace cvx::debug
