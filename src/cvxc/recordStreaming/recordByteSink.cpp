#include "cvxc/recordStreaming/recordByteSink.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace cvx::compiler::recordStreaming {

namespace {

[[noreturn]] void raiseSystemError(const char* what) {
  int error = errno ? errno : EIO;
  throw std::system_error(error, std::generic_category(), what);
}

} // namespace

void recordByteSink::writeWord(std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFFu),
                                 static_cast<std::uint8_t>(value >> 8)};
  writeRaw(bytes, 2);
}

void recordByteSink::writeDword(std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value & 0xFFu), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  writeRaw(bytes, 4);
}

void recordByteSink::writeTextZ(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * (text.size() + 1));
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  writeBytes(bytes);
}

void recordMemorySink::setPosition(std::uint64_t position) {
  if (position > bytes_.size())
    throw std::out_of_range("recordMemorySink: position past the end of the stream");
  position_ = position;
}

void recordMemorySink::writeRaw(const std::uint8_t* data, std::size_t count) {
  // accelerate appending at the end, the common case
  if (position_ == bytes_.size()) {
    bytes_.insert(bytes_.end(), data, data + count);
    position_ += count;
    return;
  }
  for (std::size_t i = 0; i < count; ++i, ++position_) {
    if (position_ == bytes_.size())
      bytes_.push_back(data[i]);
    else
      bytes_[position_] = data[i];
  }
}

recordFileSink::recordFileSink(const std::string& hostPath) {
  errno = 0;
  file_ = std::fopen(hostPath.c_str(), "wb");
  if (!file_) raiseSystemError("create");
}

recordFileSink::~recordFileSink() {
  if (file_) std::fclose(file_);
}

void recordFileSink::setPosition(std::uint64_t position) {
  if (!file_) throw std::logic_error("recordFileSink: the file is closed");
  buffer_.setPosition(position);
}

void recordFileSink::writeRaw(const std::uint8_t* data, std::size_t count) {
  if (!file_) throw std::logic_error("recordFileSink: the file is closed");
  buffer_.writeBytes(data, count);
}

void recordFileSink::close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const std::vector<std::uint8_t>& bytes = buffer_.bytes();
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  bool flushed = written && std::fflush(file) == 0;
  bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) raiseSystemError("close");
}

} // namespace cvx::compiler::recordStreaming
