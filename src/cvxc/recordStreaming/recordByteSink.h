// The byte streams a record stream is written to: a growing buffer in memory with a position
// that can be set back, so that a record stream can patch lengths it wrote earlier, and
// little-endian numbers. recordMemorySink keeps the bytes (a scope file is built there and saved
// whole); recordFileSink creates a file at once and writes the bytes to it when it is closed (the
// browse file of a source: its lengths are patched in memory, not by seeking in the file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cvx::compiler::recordStreaming {

class recordByteSink {
public:
  virtual ~recordByteSink() = default;

  std::uint64_t position() const { return position_; }
  // Moves to a position at or before the end; writing there overwrites what was written.
  void setPosition(std::uint64_t position);

  void writeByte(std::uint8_t value) {
    const std::uint8_t bytes[1] = {value};
    write(bytes);
  }
  void writeWord(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    write(bytes);
  }
  void writeDword(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    write(bytes);
  }
  // UTF-16 code units followed by one code unit 0.
  void writeTextZ(const std::u16string& text);
  void writeBytes(const std::vector<std::uint8_t>& bytes) { writeRaw(bytes.data(), bytes.size()); }
  void writeBytes(const std::uint8_t* data, std::size_t count) { writeRaw(data, count); }

protected:
  const std::vector<std::uint8_t>& buffer() const {
    bytes_.resize(end_);
    return bytes_;
  }
  // After this every write and every move raises std::logic_error.
  void closeForWriting() { closed_ = true; }

private:
  // accelerate appending a number at the end, the common case: a copy into the spare room
  template <std::size_t N> void write(const std::uint8_t (&bytes)[N]) {
    if (position_ == end_ && bytes_.size() - end_ >= N && !closed_) {
      std::memcpy(bytes_.data() + end_, bytes, N);
      end_ += N;
      position_ = end_;
      return;
    }
    writeRaw(bytes, N);
  }
  void writeRaw(const std::uint8_t* data, std::size_t count);
  // Makes room for `count` bytes at the position, moves past them and answers where they go.
  std::uint8_t* room(std::size_t count);

  // The stream's bytes followed by spare room: growing the vector for every number written costs
  // several times the copy. buffer() cuts the room off, so the vector holds the stream exactly.
  mutable std::vector<std::uint8_t> bytes_;
  std::size_t end_ = 0;
  std::size_t position_ = 0;
  bool closed_ = false;
};

class recordMemorySink final : public recordByteSink {
public:
  const std::vector<std::uint8_t>& bytes() const { return buffer(); }
};

// A file created (or replaced) at a host path. Every failure, opening included, raises
// std::system_error with the system's error; close reports a failure of the last writes.
class recordFileSink final : public recordByteSink {
public:
  explicit recordFileSink(const std::string& hostPath);
  ~recordFileSink() override;
  recordFileSink(const recordFileSink&) = delete;
  recordFileSink& operator=(const recordFileSink&) = delete;

  // Writes the buffered bytes and closes the file.
  void close();

private:
  std::FILE* file_ = nullptr;
};

} // namespace cvx::compiler::recordStreaming
