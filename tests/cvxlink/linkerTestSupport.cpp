// Scratch directories, in-process links and the outside tools of the linker tests.
#include "linkerTestSupport.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace cvx::link::test {

LinkRun link(const std::vector<std::string>& arguments) {
  LinkRun result;
  // Both callbacks append to the result through references, so output that arrives in pieces is
  // joined in order.
  LinkConsole console{[&](std::string_view t) { result.out += t; },
                      [&](std::string_view t) { result.err += t; }};
  result.exitCode = runLinker(arguments, console);
  return result;
}

// Runs a shell command in the current directory and returns its standard output and error as one
// text.
std::string run(const std::string& command, int* status) {
  std::string output;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
  // pclose comes after the output was read to its end and gives a wait status, from which
  // WEXITSTATUS takes the exit code.
  int code = ::pclose(pipe);
  if (status) *status = WEXITSTATUS(code);
  return output;
}

// Binary mode and the explicit size keep NULs and line ends as given. An existing file is
// replaced.
void writeFile(const std::string& name, std::string_view content) {
  std::ofstream file(name, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void assemble(const std::string& object, const std::string& source) {
  writeFile(object + ".s", source);
  int status = 0;
  std::string output = run(std::string(CVX_MINGW_AS) + " " + object + ".s -o " + object, &status);
  // ASSERT_EQ leaves just this helper on failure; the calling test goes on, already marked as
  // failed.
  ASSERT_EQ(status, 0) << output;
}

void assembleOmf(const std::string& object, const std::string& source) {
  writeFile(object + ".asm", source);
  int status = 0;
  std::string output = run(std::string(CVX_NASM) + " -f obj " + object + ".asm -o " + object, &status);
  ASSERT_EQ(status, 0) << output;
}

// Returns -1 and sets skipReason when the runner is absent; otherwise skipReason is left alone and
// the result is the exit code.
int runImage(const std::string& image, std::string& skipReason) {
  if (!std::filesystem::exists(CVX_I386_EXEC)) {
    skipReason = std::string("cvxexec is not built: ") + CVX_I386_EXEC;
    return -1;
  }
  int status = 0;
  run(std::string("timeout 60 qemu-i386-static ") + CVX_I386_EXEC + " " + image, &status);
  return status;
}

std::string maskBanner(std::string text) {
  return std::regex_replace(text, std::regex("Build \\d{4}-\\d{2}-\\d{2}  \\d{2}:\\d{2}:\\d{2}"),
                            "Build STAMP");
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is made unsigned before its shift, as a value of 0x80 or more would otherwise
  // reach the sign bit of an int.
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

void LinkerTest::SetUp() {
  previous_ = std::filesystem::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have slashes in their names, which would make nested directories.
  for (char& c : name)
    if (c == '/') c = '_';
  // The process number keeps test programs running at the same time apart.
  scratch_ = std::filesystem::temp_directory_path() / ("cvxlink-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(scratch_);
  std::filesystem::create_directories(scratch_);
  // Tests can use bare file names from here on, in links and outside tools alike.
  std::filesystem::current_path(scratch_);
}

void LinkerTest::TearDown() {
  // Leaves the scratch directory before it is removed.
  std::filesystem::current_path(previous_);
  if (HasFailure()) return; // kept for a look at what the failed test left
  std::filesystem::remove_all(scratch_);
  // The program's folder goes with its last test directory.
  std::error_code notEmpty;
  // remove deletes a directory only when it is empty; the error code takes up the failure while
  // others remain.
  std::filesystem::remove(scratch_.parent_path(), notEmpty);
}

} // namespace cvx::link::test
