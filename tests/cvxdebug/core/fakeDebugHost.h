// A debug session for tests: a provider over a sparse image, a radix and trace level to set, the
// messages and progress texts it received, and names of code addresses.
#pragma once

#include "cvxdebug/core/debugHost.h"
#include "cvxdebug/core/memoryProvider.h"

#include <map>
#include <vector>

namespace cvx::debug::testing {

class fakeSession : public debugSession {
public:
  explicit fakeSession(RawMemory& memory) : memory(memory) {}

  unsigned displayRadix = 10;
  unsigned trace = 0;
  std::vector<std::u16string> messages;
  std::vector<std::u16string> progressTexts;
  std::map<std::uint32_t, std::u16string> names;
  memoryProvider memory;

  unsigned radix() override { return displayRadix; }
  unsigned traceLevel() override { return trace; }
  memoryProvider* provider() override { return &memory; }
  void adoptProvider(memoryProvider*) override {}
  void message(const std::u16string& text) override { messages.push_back(text); }
  void progress(const std::u16string& text) override { progressTexts.push_back(text); }
  std::uintptr_t processHandle() override { return 0; }
  std::u16string codeName(std::uint32_t address) override {
    auto found = names.find(address);
    return found == names.end() ? std::u16string() : found->second;
  }
};

} // namespace cvx::debug::testing
