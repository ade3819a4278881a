// Test support for the linker: a scratch directory per test (the current directory while the
// test runs, so messages name files as written), in-process links with captured console text,
// objects assembled by the mingw assembler, and the outside tools that read what we write.
#pragma once

#include "cvxlink/driver/linkDriver.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::link::test {

struct LinkRun {
  int exitCode = 0;
  std::string out;
  std::string err;
};

// Runs one link in this process.
LinkRun link(const std::vector<std::string>& arguments);
// Runs a shell command, returning its standard output; `status` receives its exit status.
std::string run(const std::string& command, int* status = nullptr);
// Writes a file (text or bytes).
void writeFile(const std::string& name, std::string_view content);
std::vector<std::uint8_t> readFile(const std::string& name);
// Assembles AT&T source with the mingw assembler into `object`; fails the test on errors.
void assemble(const std::string& object, const std::string& source);
// Assembles nasm source into an OMF object (`-f obj`); fails the test on errors.
void assembleOmf(const std::string& object, const std::string& source);
// Runs a linked PE image under cvxexec and the emulator; returns its exit code, or -1 (with the
// reason in `skipReason`) when the i386 tree has not built cvxexec.
int runImage(const std::string& image, std::string& skipReason);
// Replaces the banner's build stamp with a fixed text.
std::string maskBanner(std::string text);
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t at);

// Each test runs in a fresh scratch directory.
class LinkerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  std::filesystem::path previous_;
  std::filesystem::path scratch_;
};

} // namespace cvx::link::test
