/*
 * Buffers a record stream in memory and, for the file sink, hands the bytes to the file in one go
 * at close. Writes that miss the header's fast path reach room, which grows the vector, advances
 * the position and raises the end. Moving back with setPosition overwrites bytes without
 * shortening the stream.
 */
#include "cvxc/recordStreaming/recordByteSink.h"

#include <algorithm>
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

void recordByteSink::writeTextZ(const std::u16string& text) {
  // Two bytes per code unit and two for the terminator, so "ab" takes 6.
  const std::size_t count = 2 * (text.size() + 1);
  std::uint8_t* out = room(count);
  for (char16_t unit : text) {
    *out++ = static_cast<std::uint8_t>(unit & 0xFFu);
    *out++ = static_cast<std::uint8_t>(unit >> 8);
  }
  out[0] = out[1] = 0;
}

void recordByteSink::setPosition(std::uint64_t position) {
  if (closed_) throw std::logic_error("recordByteSink: the stream is closed");
  if (position > end_) throw std::out_of_range("recordByteSink: position past the end of the stream");
  position_ = static_cast<std::size_t>(position);
}

std::uint8_t* recordByteSink::room(std::size_t count) {
  if (closed_) throw std::logic_error("recordByteSink: the stream is closed");
  const std::size_t start = position_;
  // At least doubling keeps growth rare: a full 256-byte vector asked for 10 more becomes 512.
  if (count > bytes_.size() - start)
    bytes_.resize(std::max({start + count, 2 * bytes_.size(), std::size_t{256}}));
  position_ += count;
  if (position_ > end_) end_ = position_;
  return bytes_.data() + start;
}

void recordByteSink::writeRaw(const std::uint8_t* data, std::size_t count) {
  if (count != 0) std::memcpy(room(count), data, count);
}

recordFileSink::recordFileSink(const std::string& hostPath) {
  errno = 0;
  file_ = std::fopen(hostPath.c_str(), "wb");
  if (!file_) raiseSystemError("create");
}

// Bytes not yet passed to close are dropped here.
recordFileSink::~recordFileSink() {
  if (file_) std::fclose(file_);
}

void recordFileSink::close() {
  if (!file_) return;
  std::FILE* file = file_;
  // Cleared first, so a second close returns at once and the destructor cannot close the handle
  // again, even after a failure below.
  file_ = nullptr;
  closeForWriting();
  errno = 0;
  const std::vector<std::uint8_t>& bytes = buffer();
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  bool flushed = written && std::fflush(file) == 0;
  bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) raiseSystemError("close");
}

} // namespace cvx::compiler::recordStreaming
