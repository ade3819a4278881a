// The run time's buffered output stream: it fills buffers that a buffer provider hands out, and
// every text and binary writer of the run time writes through it. Short writes go byte by byte,
// longer ones are copied in blocks across buffer boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvx::runtime {

class BufferProvider {
public:
  virtual ~BufferProvider() = default;
  // The buffer handed out before is complete; hand out the next one. A size of 0 means that no
  // more space is available.
  virtual void nextBuffer(std::uint8_t*& start, std::uint32_t& size) = 0;
};

class OutputStream {
public:
  explicit OutputStream(BufferProvider& provider) : provider_(&provider) {}

  void writeBytes(const void* bytes, std::size_t count);
  void writeChar(char16_t c) { writeBytes(&c, sizeof c); }
  void writeText(std::u16string_view text) { writeBytes(text.data(), text.size() * sizeof(char16_t)); }
  // ASCII text, one UTF-16 unit per byte.
  void writeAscii(std::string_view text);

  std::uint8_t* bufferStart() const { return start_; }
  std::uint32_t bufferSize() const { return size_; }
  std::uint32_t position() const { return position_; }
  void setPosition(std::uint32_t position) { position_ = position; }
  void setBuffer(std::uint8_t* start, std::uint32_t size) {
    start_ = start;
    size_ = size;
    position_ = 0;
  }
  // Asks the provider for the next buffer; the current one counts as complete.
  void flush();

private:
  BufferProvider* provider_;
  std::uint8_t* start_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
};

} // namespace cvx::runtime
