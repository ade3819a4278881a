// Helpers of the back end's tests: a fresh object file with a current segment, the bytes of a
// segment, an in-memory output stream, a scratch directory and running outside tools.
#pragma once

#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/ravaveOutputStream_interface.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::cgen::testing {

std::vector<uint8_t> segmentBytes(const ISegment& segment, uint32_t from = 0);
std::vector<uint8_t> bytesOf(std::initializer_list<int> values);
std::string hexBytes(const std::vector<uint8_t>& bytes);

// A new current object file with a code segment ".text" made current.
class objectFileFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  ISegment* text = nullptr;
};

// Collects everything written, with repositioning, in memory.
class memoryOutputStream final : public ravaveOutputStream_interface {
public:
  int64_t getPosition() override { return position_; }
  void setPosition(int64_t position) override { position_ = position; }
  void writeBytes(std::span<const std::byte> bytes) override;
  std::vector<uint8_t> bytes;

private:
  int64_t position_ = 0;
};

// A directory of its own for one test, removed at the end.
class scratchDirectory {
public:
  scratchDirectory();
  ~scratchDirectory();
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

struct commandResult {
  int exitCode;
  std::string output; // standard output
  std::string errors; // standard error
};
commandResult runCommand(const std::string& command);
std::string readFile(const std::filesystem::path& path);
std::vector<uint8_t> readBinaryFile(const std::filesystem::path& path);
void writeBinaryFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

std::u16string utf16(const std::string& ascii);
uint32_t little32(const std::vector<uint8_t>& bytes, size_t at);
uint16_t little16(const std::vector<uint8_t>& bytes, size_t at);

} // namespace cvx::cgen::testing
