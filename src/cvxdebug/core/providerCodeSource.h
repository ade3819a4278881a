// The disassembler's code source over a memory provider (planted breakpoints hidden) and the
// session's names of code addresses.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/disassembler.h"
#include "cvxdebug/core/memoryProvider.h"

namespace cvx::debug {

class providerCodeSource : public codeSource {
public:
  providerCodeSource(memoryProvider& memory, debugSession& session) : memory(memory), session(session) {}
  bool readCode(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    memory.read(address, out, count);
    return memory.ok();
  }
  // The session answers "???" or an empty text for an address without a name.
  std::optional<std::u16string> symbolAt(std::uint32_t address) override {
    std::u16string name = session.codeName(address);
    if (name.empty() || name == u"???") return {};
    return name;
  }

private:
  memoryProvider& memory;
  debugSession& session;
};

} // namespace cvx::debug
