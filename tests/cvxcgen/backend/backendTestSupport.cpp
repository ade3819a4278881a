// Helpers of the back end's tests.
#include "backendTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace cvx::cgen::testing {

// These helpers give a back-end test a fresh object file to emit into, turn emitted bytes into
// comparable values, and handle scratch files and child processes. The fixture sets up the current
// object file and segment before a test and drops the object file afterwards. Running a command
// builds on the scratch directory and the file reader to capture both output streams.
std::vector<uint8_t> segmentBytes(const ISegment& segment, uint32_t from) {
  std::vector<uint8_t> bytes;
  for (uint32_t at = from; at < segment.getPosition(); ++at) bytes.push_back(segment.readByte(at));
  return bytes;
}

// Keeps the low eight bits of each value, so -1 gives 0xFF.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// Bytes 0x0A and 0xFF give "0A FF"; part just fits a space, two digits and the terminator.
std::string hexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  char part[4];
  for (uint8_t value : bytes) {
    std::snprintf(part, sizeof part, "%s%02X", text.empty() ? "" : " ", value);
    text += part;
  }
  return text;
}

void objectFileFixture::SetUp() {
  GEN_CreateObjectFile(nullptr);
  text = GEN_CreateSegment(".text", 0x60000020, 0);
  GEN_SetCurrentSegment(text);
}

void objectFileFixture::TearDown() {
  dropCurrentObjectFile();
}

// Overwrites from the current position and grows only when needed: with 10 bytes and position 8,
// writing 4 resizes to 12.
void memoryOutputStream::writeBytes(std::span<const std::byte> written) {
  if (bytes.size() < position_ + written.size()) bytes.resize(position_ + written.size());
  for (std::byte value : written) bytes[position_++] = std::to_integer<uint8_t>(value);
}

scratchDirectory::scratchDirectory() {
  // The counter separates directories within a process, the random number those of parallel
  // processes.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("cvxbackend-") + (info ? info->name() : "test") + "-" +
                     std::to_string(counter++) + "-" + std::to_string(std::random_device{}());
  // A parameterized case's name holds a slash: the directory stays one level under the folder.
  std::replace(name.begin(), name.end(), '/', '-');
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

scratchDirectory::~scratchDirectory() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> readBinaryFile(const std::filesystem::path& path) {
  std::string text = readFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void writeBinaryFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both files are read into the result before scratch is destroyed. The status is the raw value of
// std::system, not necessarily the exit code.
commandResult runCommand(const std::string& command) {
  scratchDirectory scratch;
  std::string full = command + " >" + (scratch / "out").string() + " 2>" + (scratch / "err").string();
  int status = std::system(full.c_str());
  return {status, readFile(scratch / "out"), readFile(scratch / "err")};
}

std::u16string utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Bytes 78 56 34 12 give 0x12345678. The top byte is widened to unsigned first, so its shift
// cannot reach an int's sign bit; at() throws when bytes run short.
uint32_t little32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | uint32_t(bytes.at(at + 3)) << 24;
}

uint16_t little16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

} // namespace cvx::cgen::testing
