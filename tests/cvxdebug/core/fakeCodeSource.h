// A debugged process for disassembler tests: bytes placed at addresses, the rest of the 4 KB
// pages they touch reading as zeros, every other address unreadable, and a table of names.
#pragma once

#include "cvxdebug/core/disassembler.h"

#include <map>
#include <vector>

namespace cvx::debug::testing {

class fakeCodeSource : public codeSource {
public:
  void place(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::uint32_t at = address + static_cast<std::uint32_t>(i);
      std::vector<std::uint8_t>& page = pages[at & ~pageMask];
      page.resize(pageMask + 1);
      page[at & pageMask] = bytes[i];
    }
  }
  void name(std::uint32_t address, std::u16string text) { names[address] = std::move(text); }
  void makeUnreadable(std::uint32_t address) { holes.push_back(address); }

  bool readCode(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t at = address + static_cast<std::uint32_t>(i);
      auto page = pages.find(at & ~pageMask);
      if (page == pages.end()) return false;
      for (std::uint32_t hole : holes)
        if (hole == at) return false;
      out[i] = page->second[at & pageMask];
    }
    return true;
  }
  std::optional<std::u16string> symbolAt(std::uint32_t address) override {
    ++lookUps;
    auto found = names.find(address);
    if (found == names.end()) return {};
    return found->second;
  }

  int lookUps = 0;

private:
  static constexpr std::uint32_t pageMask = 0xFFF;
  std::map<std::uint32_t, std::vector<std::uint8_t>> pages;
  std::map<std::uint32_t, std::u16string> names;
  std::vector<std::uint32_t> holes;
};

} // namespace cvx::debug::testing
