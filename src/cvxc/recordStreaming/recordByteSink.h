// The byte streams a record stream is written to: a position that can be set back, so that a
// record stream can patch lengths it wrote earlier, and little-endian numbers. recordMemorySink
// grows a buffer in memory (a scope file is built there and saved whole); recordFileSink creates
// a file at once and writes it whole when it is closed (the browse file of a source: its lengths
// are patched in memory, not by seeking in the file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cvx::compiler::recordStreaming {

class recordByteSink {
public:
  virtual ~recordByteSink() = default;

  virtual std::uint64_t position() const = 0;
  // Moves to a position at or before the end; writing there overwrites what was written.
  virtual void setPosition(std::uint64_t position) = 0;

  void writeByte(std::uint8_t value) { writeRaw(&value, 1); }
  void writeWord(std::uint16_t value);
  void writeDword(std::uint32_t value);
  // UTF-16 code units followed by one code unit 0.
  void writeTextZ(const std::u16string& text);
  void writeBytes(const std::vector<std::uint8_t>& bytes) { writeRaw(bytes.data(), bytes.size()); }
  void writeBytes(const std::uint8_t* data, std::size_t count) { writeRaw(data, count); }

protected:
  virtual void writeRaw(const std::uint8_t* data, std::size_t count) = 0;
};

class recordMemorySink final : public recordByteSink {
public:
  std::uint64_t position() const override { return position_; }
  void setPosition(std::uint64_t position) override;
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

protected:
  void writeRaw(const std::uint8_t* data, std::size_t count) override;

private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// A file created (or replaced) at a host path. Every failure, opening included, raises
// std::system_error with the system's error; close reports a failure of the last writes.
class recordFileSink final : public recordByteSink {
public:
  explicit recordFileSink(const std::string& hostPath);
  ~recordFileSink() override;
  recordFileSink(const recordFileSink&) = delete;
  recordFileSink& operator=(const recordFileSink&) = delete;

  std::uint64_t position() const override { return buffer_.position(); }
  void setPosition(std::uint64_t position) override;
  // Writes the buffered bytes and closes the file.
  void close();

protected:
  void writeRaw(const std::uint8_t* data, std::size_t count) override;

private:
  std::FILE* file_ = nullptr;
  recordMemorySink buffer_;
};

} // namespace cvx::compiler::recordStreaming
