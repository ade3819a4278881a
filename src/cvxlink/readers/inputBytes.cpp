// Whole-file reading and the bounds checks of the input reader.
#include "cvxlink/readers/inputBytes.h"

#include "cvxlink/driver/linkMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace cvx::link {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The most the linker reads of one input: the 32-bit image it writes holds less than 2 GB, and an
// input beyond this one (or an endless one, a device or a pipe) is refused before memory runs out.
constexpr std::uintmax_t largestInput = std::uintmax_t{512} << 20;

[[noreturn]] void refuseTooLarge(LinkContext& cx, const std::string& fileName) {
  fatal(cx, 2506, {fileName, EFBIG, std::strerror(EFBIG)});
}
} // namespace

std::vector<std::uint8_t> readWholeFile(LinkContext& cx, const std::string& fileName) {
  std::error_code unknownSize;
  if (std::filesystem::is_regular_file(fileName, unknownSize) &&
      std::filesystem::file_size(fileName, unknownSize) > largestInput)
    refuseTooLarge(cx, fileName);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) {
    int code = errno;
    fatal(cx, 2506, {fileName, code, std::strerror(code)});
  }
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (content.size() + got > largestInput) refuseTooLarge(cx, fileName);
    content.insert(content.end(), buffer, buffer + got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) fatal(cx, 2507, {fileName});
  return content;
}

void InputBytes::require(std::uint64_t offset, std::uint64_t length) const {
  if (!contains(offset, length)) fatal(cx_, 2507, {cx_.currentInput});
}

std::string_view InputBytes::text(std::uint64_t offset, bool& found) const {
  found = false;
  if (offset >= size_) return {};
  const void* nul = std::memchr(data_ + offset, 0, size_ - offset);
  found = nul != nullptr;
  std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - (data_ + offset) : size_ - offset;
  return std::string_view(reinterpret_cast<const char*>(data_ + offset), length);
}

} // namespace cvx::link
