// The development environment's objects as the library's exports receive them: a session with its
// settings, provider, process handle and code names, and a browse information that records the
// files and lines it is given.
#pragma once

#include "cvxdebug/environmentInterfaces.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace cvx::debug::testing {

using namespace ide::debug;

class fakeSettings final : public settings_interface {
public:
  std::uint32_t radix = 10;
  std::uint32_t CVX_DEBUG_CALL displayRadix() override { return radix; }
  void CVX_DEBUG_CALL unused1() override {}
  void CVX_DEBUG_CALL unused2() override {}
  std::uint32_t CVX_DEBUG_CALL traceLevel() override { return 0; }
};

class fakeSession final : public debugSession_interface {
public:
  fakeSettings settingsObject;
  memoryProvider_interface* provider = nullptr;
  std::uintptr_t process = 0;
  unsigned providerQuestions = 0;
  std::vector<std::u16string> messages;
  std::map<std::uint32_t, std::u16string> names;

  settings_interface* CVX_DEBUG_CALL settings() override { return &settingsObject; }
  memoryProvider_interface* CVX_DEBUG_CALL memoryProvider() override {
    ++providerQuestions;
    return provider;
  }
  void CVX_DEBUG_CALL setMemoryProvider(memoryProvider_interface* given) override { provider = given; }
  void CVX_DEBUG_CALL message(const char16_t* text) override { messages.emplace_back(text); }
  void CVX_DEBUG_CALL progress(const char16_t*) override {}
  void CVX_DEBUG_CALL unused5() override {}
  std::uintptr_t CVX_DEBUG_CALL processHandle() override { return process; }
  const char16_t* CVX_DEBUG_CALL codeName(std::uint32_t address) override {
    auto found = names.find(address);
    return found == names.end() ? u"" : found->second.c_str();
  }
  void CVX_DEBUG_CALL unused8() override {}
  void CVX_DEBUG_CALL unused9() override {}
  void CVX_DEBUG_CALL unused10() override {}
  void CVX_DEBUG_CALL unused11() override {}
  void CVX_DEBUG_CALL unused12() override {}
  void CVX_DEBUG_CALL unused13() override {}
  void CVX_DEBUG_CALL unused14() override {}
  void CVX_DEBUG_CALL unused15() override {}
  void CVX_DEBUG_CALL unused16() override {}
  void CVX_DEBUG_CALL unused17() override {}
  void CVX_DEBUG_CALL unused18() override {}
  threadContext_interface* CVX_DEBUG_CALL threadContext() override { return nullptr; }
};

// Records "file NAME" and "line FILE OFFSET LINE ADDRESS" (hexadecimal offset and address) in
// call order.
class recordingBrowse final : public browseInfo_interface, private lineReceiver_interface {
public:
  std::vector<std::string> calls;

  lineReceiver_interface* CVX_DEBUG_CALL lineReceiver(std::uint32_t file, std::uint32_t offset) override {
    pendingFile = file;
    pendingOffset = offset;
    return this;
  }
  std::uint32_t CVX_DEBUG_CALL fileByName(const char16_t* name) override {
    files.emplace_back(name, name + std::char_traits<char16_t>::length(name));
    calls.push_back("file " + files.back());
    return static_cast<std::uint32_t>(files.size() - 1);
  }
  void CVX_DEBUG_CALL addLine(std::uint32_t line, std::uint32_t address) override {
    char text[64];
    std::snprintf(text, sizeof text, " %X %u %08X", pendingOffset, line, address);
    calls.push_back("line " + files.at(pendingFile) + text);
  }

  void CVX_DEBUG_CALL unused0() override {}
  void CVX_DEBUG_CALL unused1() override {}
  void CVX_DEBUG_CALL unused2() override {}
  void CVX_DEBUG_CALL unused3() override {}
  void CVX_DEBUG_CALL unused4() override {}
  void CVX_DEBUG_CALL unused5() override {}
  void CVX_DEBUG_CALL unused6() override {}
  void CVX_DEBUG_CALL unused7() override {}
  void CVX_DEBUG_CALL unused8() override {}
  void CVX_DEBUG_CALL unused9() override {}
  void CVX_DEBUG_CALL unused10() override {}
  void CVX_DEBUG_CALL unused11() override {}
  void CVX_DEBUG_CALL unused12() override {}
  void CVX_DEBUG_CALL unused13() override {}
  void CVX_DEBUG_CALL unused14() override {}
  void CVX_DEBUG_CALL unused15() override {}
  void CVX_DEBUG_CALL unused16() override {}
  void CVX_DEBUG_CALL unused17() override {}
  void CVX_DEBUG_CALL unused18() override {}
  void CVX_DEBUG_CALL unused19() override {}
  void CVX_DEBUG_CALL unused20() override {}
  void CVX_DEBUG_CALL unused21() override {}
  void CVX_DEBUG_CALL unused22() override {}
  void CVX_DEBUG_CALL unused23() override {}
  void CVX_DEBUG_CALL unused24() override {}
  void CVX_DEBUG_CALL unused25() override {}
  void CVX_DEBUG_CALL unused26() override {}
  void CVX_DEBUG_CALL unused27() override {}

private:
  std::vector<std::string> files;
  std::uint32_t pendingFile = 0, pendingOffset = 0;
};

} // namespace cvx::debug::testing
