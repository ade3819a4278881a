// The run time's buffered input stream: UTF-16 code units (two bytes each) read from the blocks
// that a read-only buffer provider hands out. The term text reader, the binary-form reader and
// the line, string, byte and character reads of programs go through it. Errors: 319 at an
// unexpected end, 320 for a put-back at the start of a buffer, 301 for an odd byte count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::runtime {

class ReadOnlyBufferProvider {
public:
  virtual ~ReadOnlyBufferProvider() = default;
  // Hands out the next block of input; a size below 2 means the end of the input.
  virtual void nextBuffer(const std::uint8_t*& start, std::uint32_t& size) = 0;
};

// Hands out a whole text (without terminator) once, then reports the end.
class StringSource : public ReadOnlyBufferProvider {
public:
  explicit StringSource(std::u16string_view text)
      : text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        bytes_(static_cast<std::uint32_t>(text.size() * sizeof(char16_t))) {}
  void nextBuffer(const std::uint8_t*& start, std::uint32_t& size) override {
    start = text_;
    size = bytes_;
    bytes_ = 0;
  }

private:
  const std::uint8_t* text_;
  std::uint32_t bytes_;
};

class InputStream {
public:
  explicit InputStream(ReadOnlyBufferProvider& provider) : provider_(&provider) {}
  // A stream whose first buffer is already given.
  InputStream(ReadOnlyBufferProvider& provider, const std::uint8_t* start, std::uint32_t size)
      : provider_(&provider), start_(start), size_(size) {}

  // The next code unit, or nothing at the end of the input.
  std::optional<char16_t> read();
  // Moves back one character; error 320 at the start of a buffer.
  void unget();
  // One code unit; error 319 at the end of the input.
  char16_t parseChar();
  // Up to `count` bytes; fewer at the end of the input (no error).
  std::vector<std::uint8_t> parseBytes(std::uint32_t count);
  // Up to `count` characters; error 319 when nothing at all could be read, 301 for an odd
  // number of bytes.
  std::u16string parseString(std::uint32_t count);
  // One line without its end: a line ends at LF, CR, a CR LF pair or NUL; error 319 when the
  // input ended before any character.
  std::u16string parseLine();
  // The text of the current buffer from 10 characters before the position to 10 after it.
  std::u16string contextText() const;

  std::uint32_t position() const { return position_; }
  std::uint32_t bufferSize() const { return size_; }

private:
  // Fetches the next buffer when the current one is used up; false at the end of the input.
  bool ensureData();
  // Copies up to `count` bytes across buffers into `out`; returns the number copied.
  std::size_t readBytes(std::uint8_t* out, std::size_t count);

  ReadOnlyBufferProvider* provider_;
  const std::uint8_t* start_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
};

} // namespace cvx::runtime
