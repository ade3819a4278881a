// A unit's run-time data written by hand through the generators, as the phase driver orders them
// (object file, sections cleared, back end, tools, run-time structures initiated), then written
// and read back: section headers straight from the file, contents, symbols and relocations with
// the mingw-w64 objdump.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/backendMessageSink.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace cvx::compiler::Generation::testing {

// A section header as the file holds it.
struct coffSection {
  std::string name;
  std::uint32_t rawSize;
  std::uint32_t characteristics;
  bool operator==(const coffSection&) const = default;
};

// Words of 8 hex digits as objdump shows little-endian bytes.
inline std::string words(std::initializer_list<std::uint32_t> values) {
  std::string text;
  char buffer[9];
  for (std::uint32_t v : values) {
    std::snprintf(buffer, sizeof buffer, "%02x%02x%02x%02x", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF,
                  v >> 24);
    text += buffer;
  }
  return text;
}

// Over the entity fixture, or over another fixture built on it (the scope fixture).
template <class fixture = eTree::testing::entityTest> class runTimeDataTestOn : public fixture {
protected:
  // Starts a unit with the command line's options.
  void startUnit(std::u16string_view commandLine) {
    generationFixture::startRun(commandLine);
    compilerState::mainSourceName(u"t.cvx");
    directory = scratchDirectory("cvxRunTimeData");
    cCodesGenerator::gen_CreateObjectFile();
    runTimeData().clearSegments();
    cCodesGenerator::initiatePhysicalCodesGenerator();
    genTools::initiate();
    runTimeData().initiate();
  }
  void SetUp() override {
    fixture::SetUp();
    startUnit(u"/DEBUG:OFF t.cvx");
  }
  void TearDown() override {
    generation::cleanup();
    std::filesystem::remove_all(directory);
    fixture::TearDown();
  }

  std::string path() const { return (directory / "t.obj").string(); }
  void write() {
    if (written) return;
    backendMessageSink messages;
    std::string file = path();
    ASSERT_TRUE(cgen::writeObjectFile(std::u16string(file.begin(), file.end()), messages));
    written = true;
  }
  // The section headers in file order.
  std::vector<coffSection> sections() {
    write();
    std::ifstream in(path(), std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    auto u16 = [&](std::size_t at) { return std::uint32_t(b.at(at) | b.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<coffSection> result;
    std::size_t header = 20 + u16(16);
    for (std::uint32_t i = 0; i < u16(2); ++i, header += 40) {
      std::string name(reinterpret_cast<const char*>(&b.at(header)), 8);
      name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
      result.push_back({name, u32(header + 16), u32(header + 36)});
    }
    return result;
  }
  std::vector<coffSection> sectionsNamed(const std::string& name) {
    std::vector<coffSection> result;
    for (const coffSection& s : sections())
      if (s.name == name) result.push_back(s);
    return result;
  }
  std::string objdump(const std::string& options) {
    write();
    return commandOutput("i686-w64-mingw32-objdump " + options + " " + path() + " 2>&1");
  }
  // The contents of the sections of that name, as objdump -s shows them.
  std::string contents(const std::string& section) { return objdump("-s -j '" + section + "'"); }
  // The contents of the sections of that name as objdump's hex groups, one string.
  std::string hex(const std::string& section) {
    std::istringstream lines(contents(section));
    std::string all;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(" 0", 0) != 0) continue;
      std::istringstream words(line.substr(6, 36));
      for (std::string word; words >> word;) all += word;
    }
    return all;
  }

  std::filesystem::path directory;
  bool written = false;
};
using runTimeDataTest = runTimeDataTestOn<>;

} // namespace cvx::compiler::Generation::testing
