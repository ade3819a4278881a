// The debug session of cvxdbgtool: a provider over the mapped image, the radix of the command
// line, names from the image's symbol map, and the messages written to the output as they come.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/memoryProvider.h"

#include <map>
#include <ostream>

namespace cvx::debug {

class toolSession : public debugSession {
public:
  toolSession(RawMemory& memory, std::ostream& out) : memory(memory), out(out) {}

  std::map<std::uint32_t, std::u16string> names;
  unsigned displayRadix = 10;

  unsigned radix() override { return displayRadix; }
  unsigned traceLevel() override { return 0; }
  memoryProvider* provider() override { return &memory; }
  void adoptProvider(memoryProvider*) override {}
  void message(const std::u16string& text) override;
  void progress(const std::u16string&) override {}
  std::uintptr_t processHandle() override { return 0; }
  std::u16string codeName(std::uint32_t address) override {
    auto found = names.find(address);
    return found == names.end() ? std::u16string() : found->second;
  }

private:
  memoryProvider memory;
  std::ostream& out;
};

// UTF-8 for the console.
std::string toolText(std::u16string_view text);

} // namespace cvx::debug
